// Answer mode: from a key to the label on screen. The real program runs in answer mode inside a
// private desktop (Xvfb, openbox, PulseAudio null sink) beside a private JACK server with the
// dummy driver; the benchmark is a JACK client with one MIDI output port, which the program opens
// at start. Each round waits until a note is shown and waits for its answer (no label on
// screen), reads the note from the screen, then plays its key and polls the window's pixels on
// the X server until the label is drawn. The same for the letter key, pressed through XTest.
// Figures: median and worst over the rounds, the letter key's beside the MIDI key's.
//
//     practice_bench [rounds]     (default 20 per path)
#include "DesktopSession.h"
#include "DrillPicture.h"
#include "Process.h"
#include "Solvaret.h"
#include "XWindow.h"

#include "practice/core/NoteNames.h"

#include <RtMidi.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <jack/jack.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty()      ? 0
           : v.size() % 2 ? v[v.size() / 2]
                          : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The window's client area straight from the X server, small enough to poll every millisecond.
class ClientGrab {
public:
    ClientGrab(const std::string& display, const e2e::Geometry& where)
        : m_display(XOpenDisplay(display.c_str())), m_where(where) {
        if (m_display == nullptr) {
            throw std::runtime_error("cannot open the display");
        }
    }
    ~ClientGrab() { XCloseDisplay(m_display); }
    Display* Dpy() const { return m_display; }

    e2e::Image Grab() const {
        XImage* x =
            XGetImage(m_display, DefaultRootWindow(m_display), m_where.x, m_where.y,
                      unsigned(m_where.width), unsigned(m_where.height), AllPlanes, ZPixmap);
        e2e::Image image;
        if (x == nullptr) {
            return image;
        }
        image.width = m_where.width;
        image.height = m_where.height;
        image.rgb.resize(std::size_t(image.width * image.height * 3));
        for (int y = 0; y < image.height; ++y) {
            for (int xx = 0; xx < image.width; ++xx) {
                const unsigned long p = XGetPixel(x, xx, y);
                std::uint8_t* out = &image.rgb[std::size_t((y * image.width + xx) * 3)];
                out[0] = std::uint8_t(p >> 16);
                out[1] = std::uint8_t(p >> 8);
                out[2] = std::uint8_t(p);
            }
        }
        XDestroyImage(x);
        return image;
    }

private:
    Display* m_display;
    e2e::Geometry m_where;
};

// A note shown and waiting for its answer: its number.
std::optional<int> WaitForWaitingNote(const ClientGrab& grab, Clock::duration timeout) {
    const auto end = Clock::now() + timeout;
    while (Clock::now() < end) {
        const e2e::Image shot = grab.Grab();
        if (const auto origin = e2e::FindViewOrigin(shot)) {
            const auto note = e2e::NoteShown(shot, *origin);
            if (note && !e2e::LabelShown(shot, *origin)) {
                return note;
            }
        }
        std::this_thread::sleep_for(5ms);
    }
    return std::nullopt;
}

// From answer() to the label on screen, in ms; nothing if it did not come within 2 s.
std::optional<double> TimeToLabel(const ClientGrab& grab, const std::function<void()>& answer) {
    const auto start = Clock::now();
    answer();
    while (Clock::now() - start < 2s) {
        const e2e::Image shot = grab.Grab();
        const auto origin = e2e::FindViewOrigin(shot);
        if (origin && e2e::LabelShown(shot, *origin)) {
            return Ms(Clock::now() - start);
        }
    }
    return std::nullopt;
}

void Silent(const char*) {}

bool JackAnswers() {
    jack_status_t status{};
    jack_client_t* probe = jack_client_open("bench-probe", JackNoStartServer, &status);
    if (probe != nullptr) {
        jack_client_close(probe);
    }
    return probe != nullptr;
}

void PrintRow(const char* figure, double value, double reference, const char* goal) {
    char a[32], b[32];
    std::snprintf(a, sizeof a, "%.1fms", value);
    std::snprintf(b, sizeof b, "%.1fms", reference);
    std::printf("  %-40s %10s %10s %7.2fx  %s\n", figure, a, b,
                reference > 0 ? value / reference : 0, goal);
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    try {
        e2e::DesktopSession desktop;
        const std::string jackName = "solvaret-bench-" + std::to_string(::getpid());
        e2e::Environment env = desktop.Env();
        env.Set("JACK_NO_AUDIO_RESERVATION", "1");
        env.Set("JACK_DEFAULT_SERVER", jackName);
        ::setenv("JACK_DEFAULT_SERVER", jackName.c_str(), 1);
        ::setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
        jack_set_error_function(&Silent); // the looks for the server while it starts
        e2e::Process jackd({"jackd", "-n", jackName, "-r", "-t", "10000", "-d", "dummy", "-r",
                            "48000", "-p", "256"},
                           env);
        for (int i = 0; i < 200 && !JackAnswers(); ++i) {
            std::this_thread::sleep_for(50ms);
        }
        if (!JackAnswers()) {
            throw std::runtime_error("jackd did not start");
        }
        RtMidiOut sender(RtMidi::UNIX_JACK, "bench-keyboard");
        sender.openVirtualPort("out");

        e2e::WriteSettings(
            desktop,
            {.soundOn = 0, .wordOn = 1, .upNoteOnly = 0, .interval = 2500, .answerMode = 1});
        e2e::Process app({e2e::SolvaretProgram()}, env,
                         {.cwd = e2e::BuildDir(), .outputPath = "", .errorPath = "", .passFd = -1});
        auto window = e2e::XWindow::WaitForWindowOf(desktop, app.Pid(), 20s);
        if (!window) {
            throw std::runtime_error("the program's window did not appear");
        }
        window->Xdotool({"windowactivate", "--sync", "%w"});
        ClientGrab grab(desktop.Display(), window->GetGeometry());

        std::vector<double> midi, letter;
        for (int i = 0; i < 2 * rounds; ++i) {
            const bool byMidi = i % 2 == 0;
            const auto note = WaitForWaitingNote(grab, 6s);
            if (!note) {
                throw std::runtime_error("no note waited for its answer");
            }
            const int key = practice::KeyOfNote(*note);
            const char letterKey = char(practice::LetterOfNote(*note) - 'A' + 'a');
            const auto taken = TimeToLabel(grab, [&] {
                if (byMidi) {
                    std::vector<unsigned char> on{0x90, static_cast<unsigned char>(key), 90};
                    sender.sendMessage(&on);
                } else {
                    const KeyCode code = XKeysymToKeycode(
                        grab.Dpy(), XStringToKeysym(std::string(1, letterKey).c_str()));
                    XTestFakeKeyEvent(grab.Dpy(), code, True, 0);
                    XTestFakeKeyEvent(grab.Dpy(), code, False, 0);
                    XFlush(grab.Dpy());
                }
            });
            if (!taken) {
                throw std::runtime_error(std::string("no label after the ") +
                                         (byMidi ? "MIDI key" : "letter key"));
            }
            (byMidi ? midi : letter).push_back(*taken);
            if (byMidi) {
                std::vector<unsigned char> off{0x80, static_cast<unsigned char>(key), 0};
                sender.sendMessage(&off);
            }
        }
        std::printf("practice: MIDI note-on via JACK to the label on screen vs the letter key, %d "
                    "rounds each\n",
                    rounds);
        std::printf("  %-40s %10s %10s %8s  %s\n", "figure", "MIDI", "letter", "ratio", "goal");
        PrintRow("key to label, median", Median(midi), Median(letter), "<= 20 ms");
        PrintRow("key to label, worst", *std::max_element(midi.begin(), midi.end()),
                 *std::max_element(letter.begin(), letter.end()), "<= 40 ms");
        app.Stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "practice_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
