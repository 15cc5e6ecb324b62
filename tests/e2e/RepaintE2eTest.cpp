// The repaints the window system asks for, on a real X server with a window manager and no
// compositor: the first repaint and the one after a restore show the note alone for the pause
// before its label follows (after a restore from its first picture on, one pause after the
// restore, with one sound); a box closed over the view and another window taken off it repeat
// the note, its sound and its label, once.
#include "CoverWindow.h"
#include "DrillPicture.h"
#include "Recording.h"
#include "Solvaret.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <thread>

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// What one screenshot of the client area showed of the view.
// One screenshot: when its capture began and when it was done, and what it showed.
struct Seen {
    Clock::time_point from;
    Clock::time_point at;
    bool staff = false;
    std::optional<int> note;
    bool label = false;
};

std::ostream& operator<<(std::ostream& out, const Seen& seen) {
    if (!seen.staff)
        return out << "no staff";
    return out << "note " << seen.note.value_or(0) << (seen.label ? " and label" : " alone");
}

class RepaintOnDesktop : public ::testing::Test {
protected:
    void Start(const DrillSettings& settings) {
        const std::string failure = StartToMainWindow(desktop, settings, app, window);
        ASSERT_TRUE(window) << failure;
    }

    void TearDown() override {
        if (app.Running())
            app.Stop();
        if (HasFailure())
            KeepPictures(desktop, pictures);
    }

    Seen Look() {
        const Clock::time_point from = Clock::now();
        const Image shot = window->Capture();
        pictures.push_back(shot);
        Seen seen;
        seen.from = from;
        seen.at = Clock::now();
        if (const auto origin = FindViewOrigin(shot)) {
            seen.staff = true;
            seen.note = NoteShown(shot, *origin);
            seen.label = LabelShown(shot, *origin);
        }
        return seen;
    }

    // Screenshots one after the other, until the label has been on screen for `hold` or
    // `timeout` has passed.
    std::vector<Seen> WatchUntilLabelHeld(std::chrono::milliseconds hold,
                                          std::chrono::milliseconds timeout = 15s) {
        pictures.clear();
        std::vector<Seen> seen;
        const auto until = Clock::now() + timeout;
        std::optional<Clock::time_point> labelSince;
        while (Clock::now() < until && !(labelSince && Clock::now() - *labelSince >= hold)) {
            seen.push_back(Look());
            if (seen.back().label && !labelSince)
                labelSince = seen.back().at;
        }
        return seen;
    }

    static bool LabelSeen(const std::vector<Seen>& seen) {
        return !seen.empty() && seen.back().label;
    }

    // The first picture that shows the staff: before it, the window may not be on screen yet.
    static std::vector<Seen>::const_iterator FirstWithStaff(const std::vector<Seen>& seen) {
        return std::find_if(seen.begin(), seen.end(), [](const Seen& s) { return s.staff; });
    }

    // The pictures from `first` on show the staff with note 1 alone for at least `alone`, then
    // note 1 with its label to the end: one repaint, its note on screen during its pause. Gives
    // the first picture with the label (seen.end() when there is none).
    static std::vector<Seen>::const_iterator
    ExpectNoteOneAloneThenLabel(const std::vector<Seen>& seen,
                                std::vector<Seen>::const_iterator first,
                                std::chrono::milliseconds alone) {
        std::ostringstream all;
        for (const Seen& s : seen)
            all << " [" << s << "]";
        SCOPED_TRACE("pictures:" + all.str());
        EXPECT_NE(first, seen.end()) << "the staff never appeared";
        const auto label = std::find_if(first, seen.end(), [](const Seen& s) { return s.label; });
        EXPECT_NE(label, seen.end()) << "the label never appeared";
        for (auto s = first; s != label; ++s)
            EXPECT_TRUE(s->staff && s->note == 1) << "picture " << s - seen.begin() << ": " << *s;
        if (first == seen.end() || label == seen.end())
            return label;
        // From the start of the first capture with note 1 alone to the end of the first with its
        // label: slow screenshots on a loaded machine lengthen this, never shorten it.
        EXPECT_GE(label->at - first->from, alone)
            << "note 1 was on screen alone for less than the pause";
        for (auto s = label; s != seen.end(); ++s)
            EXPECT_TRUE(s->note == 1 && s->label)
                << "picture " << s - seen.begin() << " after the label: " << *s;
        return label;
    }

    DesktopSession desktop;
    Process app;
    std::optional<XWindow> window;
    std::vector<Image> pictures; // of the last watch, kept after a failure
};

// A pause of 3 s: the first repaint shows the staff and note 1 alone from its first picture on,
// for most of the pause, and only then the label.
TEST_F(RepaintOnDesktop, FirstRepaintShowsNoteOneAloneDuringThePause) {
    ASSERT_NO_FATAL_FAILURE(Start({.sinterval = 3000}));
    const std::vector<Seen> seen = WatchUntilLabelHeld(1s);
    ExpectNoteOneAloneThenLabel(seen, FirstWithStaff(seen), 1800ms);
}

// Where the sounds in samples begin: the first sample of loudness 1000 or more after 300 ms
// below 300.
std::vector<std::size_t> SoundStarts(const std::vector<std::int16_t>& samples) {
    constexpr std::size_t kQuietSpan = DesktopSession::kSampleRate * 3 / 10;
    std::vector<std::size_t> starts;
    bool armed = true; // the recording begins after the last sound has died away
    std::size_t quiet = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const int level = std::abs(static_cast<int>(samples[i]));
        quiet = level < 300 ? quiet + 1 : 0;
        if (quiet >= kQuietSpan)
            armed = true;
        if (armed && level >= 1000) {
            starts.push_back(i);
            armed = false;
        }
    }
    return starts;
}

// Minimized and restored with a pause of 3 s: from the restore on, every picture shows the staff
// with note 1, alone for the pause and then with its label, which comes one pause after the
// restore; the note sounds once, at the end of the pause.
TEST_F(RepaintOnDesktop, RestoredWindowShowsNoteOneAloneDuringThePause) {
    constexpr auto kPause = 3000ms;
    ASSERT_NO_FATAL_FAILURE(Start({.sinterval = static_cast<unsigned>(kPause.count())}));
    ASSERT_TRUE(LabelSeen(WatchUntilLabelHeld(0ms))) << "the first label did not appear";
    ASSERT_TRUE(WaitForQuiet(desktop)) << "the first note did not die away";
    const Geometry before = window->GetGeometry();
    ASSERT_TRUE(window->Minimize(5s)) << "not minimized\n" << window->Describe();
    std::this_thread::sleep_for(300ms);
    const std::size_t restoring = desktop.RecordedCount();
    const Clock::time_point asked = Clock::now();
    ASSERT_TRUE(window->Restore(before, 5s)) << "not restored\n" << window->Describe();
    const Clock::time_point restored = Clock::now();
    // The label held for 2 s: a second repaint would erase it again.
    const std::vector<Seen> seen = WatchUntilLabelHeld(2s);
    const auto label = ExpectNoteOneAloneThenLabel(seen, seen.begin(), kPause - 500ms);
    if (label != seen.end()) {
        EXPECT_GE(label->at - asked, kPause) << "the label came before the pause had passed";
        EXPECT_LE(label->at - restored, kPause + 1s) << "the label came later than one pause";
    }
    // A second repaint's sound would come a pause after the first.
    std::this_thread::sleep_until(asked + 2 * kPause + 1s);
    const std::vector<std::size_t> sounds = SoundStarts(desktop.RecordedSamples(restoring));
    ASSERT_EQ(sounds.size(), 1u) << "sounds after the restore";
    const auto onset = std::chrono::milliseconds(sounds[0] * 1000 / DesktopSession::kSampleRate);
    EXPECT_GE(onset, kPause - 300ms) << "the sound came before the pause had passed";
    EXPECT_LE(onset, kPause + 1s) << "the sound came later than one pause";
}

// No pause: the About box, opened over the view and closed again, makes the view sound its
// note at once.
TEST_F(RepaintOnDesktop, AboutBoxClosedOverTheViewSoundsTheNoteAgain) {
    ASSERT_NO_FATAL_FAILURE(Start({}));
    ASSERT_TRUE(WaitForQuiet(desktop)) << "the first note did not die away";
    ASSERT_TRUE(window->Xdotool({"windowactivate", "--sync", "%w"}).Succeeded());
    ASSERT_TRUE(window->Xdotool({"key", "alt+h", "a"}).Succeeded());
    const std::optional<XWindow> box =
        XWindow::WaitForCaptioned(desktop, app.Pid(), kAboutCaption, 10s);
    ASSERT_TRUE(box) << "no About box";
    // Whatever sounded before the box opened must have died away.
    ASSERT_TRUE(WaitForQuiet(desktop)) << "still sounding under the box";
    const std::size_t opened = desktop.RecordedCount();
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(OnsetAfter(desktop, opened, Clock::now()))
        << "a sound while the box covered the view";
    const std::size_t closed = desktop.RecordedCount();
    ASSERT_TRUE(window->Xdotool({"windowactivate", "--sync", box->Id()}).Succeeded());
    ASSERT_TRUE(window->Xdotool({"key", "Escape"}).Succeeded());
    const auto onset = OnsetAfter(desktop, closed, Clock::now() + 5s);
    ASSERT_TRUE(onset) << "no sound after the box closed\n" << SolvaretLog(desktop);
    EXPECT_LE(*onset, 1500ms);
}

// Another window over the view, taken away again: the X server exposes the view, which draws
// note 1 again, waits the pause of 1.5 s, sounds the note and prints its label, once.
TEST_F(RepaintOnDesktop, UncoveringTheViewRepeatsNoteSoundAndLabelOnce) {
    ASSERT_NO_FATAL_FAILURE(Start({.sinterval = 1500}));
    ASSERT_TRUE(LabelSeen(WatchUntilLabelHeld(0ms))) << "the first label did not appear";
    ASSERT_TRUE(WaitForQuiet(desktop)) << "the first note did not die away";
    const Geometry g = window->GetGeometry();
    CoverWindow cover(desktop, g.x - 20, g.y - 20, g.width + 40, g.height + 40);
    cover.Map();
    std::this_thread::sleep_for(500ms);
    const Image covered = window->Capture();
    ASSERT_EQ(covered.Luma(covered.width / 2, covered.height / 2), CoverWindow::kGrey)
        << "not covered";
    const std::size_t uncovered = desktop.RecordedCount();
    cover.Unmap();
    const std::vector<Seen> seen = WatchUntilLabelHeld(2s);
    ExpectNoteOneAloneThenLabel(seen, FirstWithStaff(seen), 900ms);
    const auto onset = OnsetAfter(desktop, uncovered, Clock::now() + 3s);
    ASSERT_TRUE(onset) << "no sound after the view was uncovered\n" << SolvaretLog(desktop);
    EXPECT_GE(*onset, 1200ms) << "the sound came before the pause had passed";
    EXPECT_LE(*onset, 3000ms);
}

} // namespace
} // namespace e2e
