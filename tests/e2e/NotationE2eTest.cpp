// Standard notation in the real program under Xvfb and openbox: for each clef, in a key
// signature, one written step (drawn plain, sharp, flat or natural at random), read back from
// screenshots of the window: the staff's five (or ten) lines, the clef's ink, the key
// signature's, the notehead at its height with exactly the ledger lines it needs, and an
// accidental in front of it; the same at 2x (QT_SCALE_FACTOR=2); the window resized by the
// learner, drawn larger, on top, and its size taken again at the next start.
#include "Solvaret.h"
#include "XWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

namespace e2e {
namespace {

// The settings of the drill and of standard notation, as the profile of the session.
void WriteNotationSettings(const DesktopSession& desktop, const std::string& practice,
                           unsigned interval) {
    const std::filesystem::path dir = desktop.ConfigHome() / "Solvaret";
    std::filesystem::create_directories(dir);
    std::ofstream ini(dir / "Solvaret.ini");
    ini << "[Setting]\nSoundOn=0\nWordOn=1\nUpNoteOnly=0\nInterval=" << interval
        << "\nSinterval=0\n[Practice]\nNotation=1\n"
        << practice;
}

// Rows dark over at least 60% of the picture's width, grouped: the first row and the count.
struct Band {
    int top, rows;
};
std::vector<Band> StaffLines(const Image& image) {
    std::vector<Band> lines;
    for (int y = 0; y < image.height; ++y) {
        int dark = 0;
        for (int x = 0; x < image.width; ++x) {
            dark += image.Dark(x, y) ? 1 : 0;
        }
        const bool full = dark >= image.width * 6 / 10;
        if (full && !lines.empty() && lines.back().top + lines.back().rows == y) {
            ++lines.back().rows;
        } else if (full) {
            lines.push_back({y, 1});
        }
    }
    return lines;
}

bool OnLine(const std::vector<Band>& lines, int y) {
    return std::any_of(lines.begin(), lines.end(),
                       [y](const Band& b) { return y >= b.top && y < b.top + b.rows; });
}

// Dark pixels in a box (inclusive corners), the staff lines' rows left out.
int InkIn(const Image& image, int left, int top, int right, int bottom,
          const std::vector<Band>& lines) {
    int ink = 0;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right && !OnLine(lines, y); ++x) {
            ink += image.Dark(x, y) ? 1 : 0;
        }
    }
    return ink;
}

// One clef's case: a single written step, in a key that leaves it natural, so that it comes
// plain, sharp or flat (each as likely).
struct ClefCase {
    const char* name;
    int clef;
    int key;      // the key signature
    int midi;     // the natural step, Low = High
    int staff;    // the staff it is on (0 the upper)
    int position; // half spaces above that staff's bottom line
    int ledgers;  // below (negative) or above
};

const ClefCase kClefs[] = {
    {"Grand", 0, 2, 40, 1, -2, -1},  // E2 under the bass staff, in D major
    {"Treble", 1, -3, 84, 0, 12, 2}, // C6 above the staff, in E flat major
    {"Bass", 2, -2, 36, 0, -4, -2},  // C2 below, in B flat major
    {"Alto", 3, 3, 76, 0, 13, 2},    // E5 above, in A major
    {"Tenor", 4, 4, 57, 0, 4, 0},    // A3 on the middle line, in E major
};

// What one picture shows, or why it does not show it.
struct Reading {
    std::string fault; // empty: everything as it should be
    bool accidental = false;
    int space = 0;
};

Reading Read(const Image& image, const ClefCase& c, int scale) {
    Reading r;
    const std::vector<Band> lines = StaffLines(image);
    const int staves = c.clef == 0 ? 2 : 1;
    if (int(lines.size()) != 5 * staves) {
        r.fault = "staff lines: " + std::to_string(lines.size());
        return r;
    }
    const int s = lines[1].top - lines[0].top;
    r.space = s;
    if (s < 10 * scale) {
        r.fault = "staff spacing " + std::to_string(s);
        return r;
    }
    for (int i = 1; i < int(lines.size()); ++i) {
        const int expected = i % 5 == 0 ? 2 * s : s; // middle C's line between the staves
        if (std::abs(lines[i].top - lines[i - 1].top - expected) > scale) {
            r.fault = "uneven staff at line " + std::to_string(i);
            return r;
        }
    }
    // The staff's left end: where the longest dark run of the top line starts (the brace may
    // cross that row further left).
    int staffLeft = 0, longest = 0;
    for (int x = 0, run = 0; x < image.width; ++x) {
        run = image.Dark(x, lines[0].top) ? run + 1 : 0;
        if (run > longest) {
            longest = run;
            staffLeft = x - run + 1;
        }
    }
    // The clef's ink at the start of each staff.
    for (int staff = 0; staff < staves; ++staff) {
        const int ink = InkIn(image, staffLeft + scale, lines[5 * staff].top, staffLeft + 5 * s / 2,
                              lines[5 * staff + 4].top, lines);
        if (ink < s * s / 2) {
            r.fault = "clef ink " + std::to_string(ink) + " on staff " + std::to_string(staff);
            return r;
        }
    }
    // The notehead: at its height (a quarter space above its centre, clear of any line),
    // the rightmost dark run as wide as a notehead.
    const int bottom = lines[5 * c.staff + 4].top;
    const double noteY = bottom + scale / 2.0 - c.position * s / 2.0;
    const int probeY = int(std::lround(noteY - s / 4.0));
    int noteLeft = -1, noteRight = -1;
    for (int x = image.width - 1; x >= 0 && noteLeft < 0; --x) {
        if (!image.Dark(x, probeY)) {
            continue;
        }
        int left = x;
        while (left > 0 && image.Dark(left - 1, probeY)) {
            --left;
        }
        const int width = x - left + 1;
        if (width >= s * 8 / 10 && width <= 2 * s) {
            noteLeft = left;
            noteRight = x;
        }
        x = left;
    }
    if (noteLeft < 0) {
        r.fault = "no notehead at row " + std::to_string(probeY);
        return r;
    }
    const int noteX = (noteLeft + noteRight) / 2;
    int top = probeY, end = probeY;
    while (image.Dark(noteX, top - 1)) {
        --top;
    }
    while (image.Dark(noteX, end + 1)) {
        ++end;
    }
    if (std::abs((top + end) / 2.0 - noteY) > 1.5 * scale ||
        std::abs(end - top + 1 - 0.95 * s) > 0.25 * s) {
        r.fault = "notehead rows " + std::to_string(top) + ".." + std::to_string(end) +
                  ", expected about " + std::to_string(int(noteY));
        return r;
    }
    // Ledger lines: left of the notehead, dark only on the staff lines and the ledger lines
    // the note needs.
    const int ledgerX = noteX - int(0.85 * s);
    std::vector<int> expected;
    for (int i = 1; i <= std::abs(c.ledgers); ++i) {
        const int position = c.ledgers < 0 ? -2 * i : 8 + 2 * i;
        expected.push_back(bottom - position * s / 2);
    }
    std::sort(expected.begin(), expected.end());
    std::vector<int> found;
    for (int y = 0; y < image.height; ++y) {
        if (!OnLine(lines, y) && image.Dark(ledgerX, y) && !image.Dark(ledgerX, y - 1)) {
            found.push_back(y);
        }
    }
    bool ledgersRight = found.size() == expected.size();
    for (std::size_t i = 0; ledgersRight && i < found.size(); ++i) {
        ledgersRight = std::abs(found[i] - expected[i]) <= scale;
    }
    if (!ledgersRight) {
        r.fault = "ledger lines: " + std::to_string(found.size()) + " found, " +
                  std::to_string(expected.size()) + " expected";
        return r;
    }
    // The key signature's ink, after the clef, on each staff (the label below left out).
    int keyInk = 0;
    for (int staff = 0; staff < staves; ++staff) {
        keyInk += InkIn(image, staffLeft + 3 * s, lines[5 * staff].top - 3 * s / 2,
                        noteLeft - 9 * s / 4, lines[5 * staff + 4].top + s / 2, lines);
    }
    if (keyInk < std::abs(c.key) * s * staves / 2) {
        r.fault = "key signature ink " + std::to_string(keyInk);
        return r;
    }
    // An accidental in front: ink left of the ledger lines' reach, around the note's height.
    int accidentalInk = 0;
    for (int y = int(noteY - 1.5 * s); y <= int(noteY + s); ++y) {
        for (int x = noteLeft - 2 * s; x <= noteLeft - s / 2 && !OnLine(lines, y); ++x) {
            const bool ledgerRow = std::any_of(expected.begin(), expected.end(), [&](int row) {
                return y >= row && y < row + scale;
            });
            accidentalInk += !ledgerRow && image.Dark(x, y) ? 1 : 0;
        }
    }
    r.accidental = accidentalInk >= s;
    return r;
}

bool Same(const Image& a, const Image& b) {
    return a.width == b.width && a.height == b.height && a.rgb == b.rgb;
}

// The client area once two screenshots 200 ms apart agree (a repaint is not half done).
std::optional<Image> SteadyPicture(const XWindow& window) {
    Image last = window.Capture();
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(200ms);
        Image now = window.Capture();
        if (Same(now, last)) {
            return now;
        }
        last = std::move(now);
    }
    return std::nullopt;
}

class NotationOnDesktop : public testing::TestWithParam<std::tuple<ClefCase, int>> {
protected:
    void TearDown() override {
        if (app.Running()) {
            app.Stop();
        }
    }
    void Start(const std::string& practice, unsigned interval, int scale) {
        WriteNotationSettings(desktop, practice, interval);
        Launch launch;
        if (scale != 1) {
            launch.env.push_back({"QT_SCALE_FACTOR", std::to_string(scale)});
        }
        app = StartSolvaret(desktop, launch);
        WaitForWindow();
    }
    void WaitForWindow() {
        std::string failure;
        window.reset();
        if (auto found = WaitForMainWindow(desktop, app, failure)) {
            window.emplace(*found);
        }
        ASSERT_TRUE(window) << failure;
    }

    DesktopSession desktop;
    Process app;
    std::optional<XWindow> window;
};

TEST_P(NotationOnDesktop, EveryPictureShowsStaffClefKeyNoteAndLedgersAndOneAnAccidental) {
    const auto& [c, scale] = GetParam();
    const std::string practice =
        "Clef=" + std::to_string(c.clef) + "\nLow=" + std::to_string(c.midi) +
        "\nHigh=" + std::to_string(c.midi) + "\nAccidentals=3\nKey=" + std::to_string(c.key) + "\n";
    ASSERT_NO_FATAL_FAILURE(Start(practice, 1000, scale));
    // A new note a second: two of three come with an accidental, so twelve pictures without
    // one would be a fault, not chance (one in half a million).
    std::vector<Image> seen;
    bool accidental = false;
    for (int picture = 0; picture < 12 && !accidental; ++picture) {
        const std::optional<Image> image = SteadyPicture(*window);
        ASSERT_TRUE(image) << "the window never held still";
        seen.push_back(*image);
        const Reading reading = Read(*image, c, scale);
        if (!reading.fault.empty()) {
            KeepPictures(desktop, seen);
            FAIL() << c.name << " at " << scale << "x: " << reading.fault;
        }
        accidental = reading.accidental;
        std::this_thread::sleep_for(700ms);
    }
    if (!accidental) {
        KeepPictures(desktop, seen);
    }
    EXPECT_TRUE(accidental) << c.name << " at " << scale << "x: no accidental in " << seen.size()
                            << " pictures";
}

INSTANTIATE_TEST_SUITE_P(Clefs, NotationOnDesktop,
                         testing::Combine(testing::ValuesIn(kClefs), testing::Values(1, 2)),
                         [](const testing::TestParamInfo<std::tuple<ClefCase, int>>& info) {
                             return std::string(std::get<0>(info.param).name) + "At" +
                                    std::to_string(std::get<1>(info.param)) + "x";
                         });

class NotationWindowOnDesktop : public NotationOnDesktop {};

TEST_F(NotationWindowOnDesktop, ResizedItDrawsLargerStaysOnTopAndKeepsItsSizeForTheNextStart) {
    const ClefCase& c = kClefs[1]; // treble
    const std::string practice = "Clef=1\nLow=84\nHigh=84\nAccidentals=3\nKey=-3\n";
    ASSERT_NO_FATAL_FAILURE(Start(practice, 60000, 1));
    ASSERT_EQ(window->PollOuterSize({140, 200}, 5s, true), std::make_pair(140, 200))
        << window->Describe();
    const std::optional<Image> small = SteadyPicture(*window);
    ASSERT_TRUE(small);
    const Reading before = Read(*small, c, 1);
    ASSERT_EQ(before.fault, "") << "at 140 x 200";

    ASSERT_TRUE(window->Xdotool({"windowsize", "%w", "260", "380"}).Succeeded());
    // The window manager may pass through other sizes on the way: the size once it has grown
    // and holds still.
    std::pair<int, int> grown = window->OuterSize();
    for (auto until = std::chrono::steady_clock::now() + 5s;
         std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(300ms);
        const auto now = window->OuterSize();
        if (now == grown && now.first > 200 && now.second > 300) {
            break;
        }
        grown = now;
    }
    EXPECT_GT(grown.first, 200) << window->Describe();
    EXPECT_GT(grown.second, 300) << window->Describe();
    std::this_thread::sleep_for(500ms);
    const std::optional<Image> large = SteadyPicture(*window);
    ASSERT_TRUE(large);
    const Reading after = Read(*large, c, 1);
    if (!after.fault.empty()) {
        KeepPictures(desktop, {*small, *large});
    }
    ASSERT_EQ(after.fault, "") << "resized";
    EXPECT_GT(after.space, before.space * 3 / 2) << "the drawing scales with the window";
    const std::vector<std::string> state = window->Atoms("_NET_WM_STATE");
    EXPECT_NE(std::find(state.begin(), state.end(), "_NET_WM_STATE_ABOVE"), state.end());

    // Closed with Alt+F4, started again: the size it had.
    ASSERT_TRUE(window->Xdotool({"windowactivate", "--sync", "%w"}).Succeeded());
    ASSERT_TRUE(window->Xdotool({"key", "alt+F4"}).Succeeded());
    std::optional<int> status = app.Wait(5s);
    if (!status) {
        window->Xdotool({"windowactivate", "--sync", "%w"});
        window->Xdotool({"key", "alt+F4"});
        status = app.Wait(10s);
    }
    ASSERT_TRUE(status) << SolvaretLog(desktop);
    // The profile as the program left it (the drill's settings and the kept size).
    Launch launch;
    app = StartSolvaret(desktop, launch);
    ASSERT_NO_FATAL_FAILURE(WaitForWindow());
    EXPECT_EQ(window->PollOuterSize(grown, 5s, true), grown) << window->Describe();
}

} // namespace
} // namespace e2e
