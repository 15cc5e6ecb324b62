// Answer mode: from a key to the label on screen. The real program runs in answer mode inside a
// private desktop (Xvfb, openbox, PulseAudio null sink) beside a private JACK server with the
// dummy driver; the benchmark is a JACK client with one MIDI output port, which the program opens
// at start. Each round waits until a note is shown and waits for its answer (nothing on the
// label's line), reads the note from the screen, then plays its key and polls the window's pixels
// on the X server until the label is drawn. The same for the letter key, pressed through XTest.
// Figures: median and worst over the rounds, the letter key's beside the MIDI key's.
// Then the program again, listening to the microphone (a null sink whose monitor is the default
// source): each note shown is answered by a sound of the rendered set played into it, or by a
// MIDI key once the note's sounds are all played; from the sound's onset (dated in the bench's
// own recording of the source) or the key to the label's line with the ○ on screen.
//
//     practice_bench [rounds] [--all]
//
// rounds: per path, and the least MIDI keys while listening (default 20); the sounds: each note
// by one instrument in turn at two levels (58), or with --all the whole rendered set (226,
// about 15 minutes).
#include "AnswerScreen.h"
#include "DesktopSession.h"
#include "ListenRounds.h"
#include "MicrophoneSink.h"
#include "OnsetWatch.h"
#include "Process.h"
#include "Solvaret.h"
#include "XWindow.h"

#include "practice/core/NoteNames.h"

#include <QCoreApplication>
#include <RtMidi.h>
#include <jack/jack.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;
using bench::ClientGrab;
using bench::Median;
using bench::PressKey;
using bench::TimeToLabel;
using bench::WaitForWaitingNote;

void Silent(const char*) {}

bool JackAnswers() {
    jack_status_t status{};
    jack_client_t* probe = jack_client_open("bench-probe", JackNoStartServer, &status);
    if (probe != nullptr) {
        jack_client_close(probe);
    }
    return probe != nullptr;
}

// Whether the program has connected its MIDI input to the benchmark's port within `timeout`
// (it looks for ports on a thread of its own, after its window is up).
bool WaitForConnection(const char* port, std::chrono::milliseconds timeout) {
    jack_status_t status{};
    jack_client_t* probe = jack_client_open("bench-watch", JackNoStartServer, &status);
    if (probe == nullptr) {
        return false;
    }
    bool connected = false;
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!connected && std::chrono::steady_clock::now() < end) {
        const jack_port_t* out = jack_port_by_name(probe, port);
        connected = out != nullptr && jack_port_connected(out) > 0;
        std::this_thread::sleep_for(10ms);
    }
    jack_client_close(probe);
    return connected;
}

// The program in answer mode, listening to the microphone; its window once it is up and its MIDI
// input connected to the benchmark's port.
e2e::XWindow StartListening(const e2e::DesktopSession& desktop, const e2e::Environment& env,
                            e2e::Process& app) {
    e2e::WriteSettings(
        desktop, {.soundOn = 0, .wordOn = 1, .upNoteOnly = 0, .interval = 2500, .answerMode = 1});
    std::ofstream(desktop.ConfigHome() / "Solvaret" / "Solvaret.ini", std::ios::app)
        << "Listen=1\n";
    app = e2e::Process({e2e::SolvaretProgram()}, env,
                       {.cwd = e2e::BuildDir(), .outputPath = "", .errorPath = "", .passFd = -1});
    auto window = e2e::XWindow::WaitForWindowOf(desktop, app.Pid(), 20s);
    if (!window) {
        throw std::runtime_error("the listening program's window did not appear");
    }
    window->Xdotool({"windowactivate", "--sync", "%w"});
    if (!WaitForConnection("bench-keyboard:out", 10s)) {
        throw std::runtime_error("the listening program did not connect to the MIDI port");
    }
    return std::move(*window);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication qt(argc, argv); // for the record's SQLite driver
    int rounds = 20;
    bool all = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--all") == 0) {
            all = true;
        } else {
            rounds = std::max(1, std::atoi(argv[i]));
        }
    }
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
        if (!WaitForConnection("bench-keyboard:out", 10s)) {
            throw std::runtime_error("the program did not connect to the MIDI port");
        }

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
                    PressKey(grab.Dpy(), std::string(1, letterKey).c_str());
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
        bench::PrintRow("key to label, median", Median(midi), Median(letter), "ms", "<= 20 ms");
        bench::PrintRow("key to label, worst", bench::Worst(midi), bench::Worst(letter), "ms",
                        "<= 40 ms");
        std::fflush(stdout);
        app.Stop();

        // Listening: a record of its own, the microphone, the sounds.
        const auto record = desktop.Dir() / "home" / "data" / "Solvaret" / "record.sqlite";
        for (const char* part : {"", "-wal", "-shm"}) {
            std::filesystem::remove(record.string() + part);
        }
        e2e::Process silence;
        if (!listen_test::AddMicrophone(desktop, silence)) {
            throw std::runtime_error("no microphone on the private sound server");
        }
        e2e::UseSessionSound(desktop, {"XDG_RUNTIME_DIR"});
        bench::OnsetWatch watch("mic.monitor");
        auto set =
            bench::ListenSet(std::filesystem::temp_directory_path() / "solvaret-listen-renders",
                             desktop.Dir() / "sounds", all);
        const e2e::XWindow listening = StartListening(desktop, env, app);
        ClientGrab drill(desktop.Display(), listening.GetGeometry());
        auto played = bench::PlayListenRounds(desktop, drill, watch, set, rounds, [&](int key) {
            std::vector<unsigned char> on{0x90, static_cast<unsigned char>(key), 90};
            std::vector<unsigned char> off{0x80, static_cast<unsigned char>(key), 0};
            sender.sendMessage(&on);
            sender.sendMessage(&off);
        });
        app.Stop();
        bench::ReadRecord(record, played);
        bench::PrintListenTable(played, all, watch.PiecesMs());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "practice_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
