// What the practice benchmarks read from the X server: a part of the screen grabbed straight
// through Xlib, small enough to poll every millisecond; a note waiting for its answer; the time
// from an answer to its label on screen.
#pragma once

#include "DrillPicture.h"
#include "Percentile.h"
#include "XWindow.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace bench {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d);
double Median(std::vector<double> values);
double Worst(const std::vector<double>& values);

// A rectangle of the root window, grabbed on demand: the part of it on the screen.
class ClientGrab {
public:
    ClientGrab(const std::string& display, const e2e::Geometry& where);
    ~ClientGrab();
    ClientGrab(const ClientGrab&) = delete;
    ClientGrab& operator=(const ClientGrab&) = delete;
    Display* Dpy() const { return m_display; }
    e2e::Image Grab() const;

private:
    Display* m_display;
    e2e::Geometry m_where;
};

// A note shown in the drill window and waiting for its answer: its number. With `hinted`, only
// once the line under it shows the hint (while listening: the microphone hears).
std::optional<int> WaitForWaitingNote(const ClientGrab& drill, Clock::duration timeout,
                                      bool hinted = false);
// Answer mode paused, as the drill window shows it while the record window or a dialog has had
// the focus: the staff without a note, the pause's word under the label's line.
bool PausedShown(const ClientGrab& drill);
// A paused session resumed as a learner does, with one key (the space bar), in the drill
// window, which must have the focus; whether it was paused.
bool ResumeIfPaused(const ClientGrab& drill);
// The key of an X keysym name ("a", "space") pressed and released through XTest.
void PressKey(Display* display, const char* keysym);
// The first grab that shows the label's line in the drill window (it comes with ○ or × under
// it, or the time-up): when it returned; nothing if none came by `until`.
std::optional<Clock::time_point> WaitForLabel(const ClientGrab& drill, Clock::time_point until);
// From answer() to the label in the drill window, in ms; nothing if it did not come within 2 s.
std::optional<double> TimeToLabel(const ClientGrab& drill, const std::function<void()>& answer);
// The letter key of the note waiting in the drill window pressed through XTest, and the time to
// its label; nothing when no note waited or no label came.
std::optional<double> AnswerByLetter(const ClientGrab& drill);

// A row of figures: the value, the reference, their ratio, the goal.
void PrintRow(const char* figure, double value, double reference, const char* unit,
              const char* goal);

} // namespace bench
