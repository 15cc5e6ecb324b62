/*
 * Times the program's answers from outside, by what its window shows: pixels are grabbed from the
 * X server, the note and the text lines are found in them, and keys go in through XTest.
 * ClientGrab holds the display connection and the screen rectangle that the other functions poll.
 * A round first waits for a note without a label, then answers and polls for the label; in another
 * order, a label left from the note before would end the timing at once.
 */
#include "AnswerScreen.h"

#include "practice/core/NoteNames.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace bench {

using namespace std::chrono_literals;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Sorts its own copy, so the caller's order stays. 4, 1, 2, 3 gives (2 + 3) / 2 = 2.5; no values
// give 0.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty()      ? 0
           : v.size() % 2 ? v[v.size() / 2]
                          : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double Worst(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

ClientGrab::ClientGrab(const std::string& display, const e2e::Geometry& where)
    : m_display(XOpenDisplay(display.c_str())), m_where(where) {
    if (m_display == nullptr) {
        throw std::runtime_error("cannot open the display");
    }
    // Only what lies on the screen can be grabbed (a window may reach past its edge).
    const int right = std::min(m_where.x + m_where.width, DisplayWidth(m_display, 0));
    const int bottom = std::min(m_where.y + m_where.height, DisplayHeight(m_display, 0));
    // The far edges were taken from the unmoved corner, so x = -10 with width 100 gives right =
    // 90, then x = 0 and width 90.
    m_where.x = std::max(m_where.x, 0);
    m_where.y = std::max(m_where.y, 0);
    m_where.width = std::max(right - m_where.x, 1);
    m_where.height = std::max(bottom - m_where.y, 1);
}

ClientGrab::~ClientGrab() {
    XCloseDisplay(m_display);
}

e2e::Image ClientGrab::Grab() const {
    // Reads the root window at screen coordinates, so whatever lies over the program's window is
    // grabbed too.
    XImage* x = XGetImage(m_display, DefaultRootWindow(m_display), m_where.x, m_where.y,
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
            // Takes the pixel as red, green, blue from the high byte down: 0x336699 becomes 0x33,
            // 0x66, 0x99.
            out[0] = std::uint8_t(p >> 16);
            out[1] = std::uint8_t(p >> 8);
            out[2] = std::uint8_t(p);
        }
    }
    XDestroyImage(x);
    return image;
}

std::optional<int> WaitForWaitingNote(const ClientGrab& grab, Clock::duration timeout,
                                      bool hinted) {
    const auto end = Clock::now() + timeout;
    while (Clock::now() < end) {
        const e2e::Image shot = grab.Grab();
        if (const auto origin = e2e::FindViewOrigin(shot)) {
            const auto note = e2e::NoteShown(shot, *origin);
            // Note and lines are judged in one grab, so they belong to the same moment; `hinted`
            // also demands the second line.
            if (note && !e2e::LabelLineShown(shot, *origin) &&
                (!hinted || e2e::SecondLineShown(shot, *origin))) {
                return note;
            }
        }
        std::this_thread::sleep_for(5ms);
    }
    return std::nullopt;
}

bool PausedShown(const ClientGrab& grab) {
    const e2e::Image shot = grab.Grab();
    const auto origin = e2e::FindViewOrigin(shot);
    return origin && !e2e::NoteShown(shot, *origin) && !e2e::LabelLineShown(shot, *origin) &&
           e2e::SecondLineShown(shot, *origin);
}

// Looks once without waiting; true means that space was sent, not that the drill has resumed.
bool ResumeIfPaused(const ClientGrab& grab) {
    if (!PausedShown(grab)) {
        return false;
    }
    PressKey(grab.Dpy(), "space");
    return true;
}

void PressKey(Display* display, const char* keysym) {
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysym));
    XTestFakeKeyEvent(display, code, True, 0);
    XTestFakeKeyEvent(display, code, False, 0);
    // Xlib only queues the two events; the flush sends them now, so the key does not wait for a
    // later request.
    XFlush(display);
}

// Polls without a sleep, so the time is no coarser than one grab and its search, both of which it
// includes.
std::optional<Clock::time_point> WaitForLabel(const ClientGrab& grab, Clock::time_point until) {
    while (Clock::now() < until) {
        const e2e::Image shot = grab.Grab();
        const auto origin = e2e::FindViewOrigin(shot);
        if (origin && e2e::LabelLineShown(shot, *origin)) {
            return Clock::now();
        }
    }
    return std::nullopt;
}

std::optional<double> TimeToLabel(const ClientGrab& grab, const std::function<void()>& answer) {
    // The clock starts before the answer, so sending the key counts, and so does the 2 s limit.
    const auto start = Clock::now();
    answer();
    const auto label = WaitForLabel(grab, start + 2s);
    return label ? std::optional<double>(Ms(*label - start)) : std::nullopt;
}

std::optional<double> AnswerByLetter(const ClientGrab& drill) {
    const auto note = WaitForWaitingNote(drill, 6s);
    if (!note) {
        return std::nullopt;
    }
    const std::string letter(1, char(practice::LetterOfNote(*note) - 'A' + 'a'));
    return TimeToLabel(drill, [&] { PressKey(drill.Dpy(), letter.c_str()); });
}

void PrintRow(const char* figure, double value, double reference, const char* unit,
              const char* goal) {
    char a[32], b[32];
    std::snprintf(a, sizeof a, "%.1f%s", value, unit);
    std::snprintf(b, sizeof b, "%.1f%s", reference, unit);
    // A reference of 0 prints the ratio as 0.00x instead of dividing by it; 12 against 8 prints
    // 1.50x.
    std::printf("  %-40s %10s %10s %7.2fx  %s\n", figure, a, b,
                reference > 0 ? value / reference : 0, goal);
}

} // namespace bench
