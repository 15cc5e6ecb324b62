// Answer mode in the real program on a real X server: a note waits for its answer with no
// label, the window keeps painting while it waits, and a letter key typed into the window (as
// the window manager gives it the focus) brings the label with the line under it.
#include "DesktopSession.h"
#include "DrillPicture.h"
#include "Solvaret.h"
#include "XWindow.h"

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <filesystem>
#include <thread>
#include <vector>

namespace e2e {
namespace {

// The letter keys of note numbers 1..29 (C6 down to C2).
char LetterOfNote(int note) {
    return "cbagfed"[(note - 1) % 7];
}

// The dark pixels of the view's rows from y0 to y1 (the label's second line: 142..).
bool DarkRows(const Image& shot, Point origin, int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
        for (int x = 20; x < 120; ++x) {
            if (DarkInView(shot, origin, x, y)) {
                return true;
            }
        }
    }
    return false;
}

TEST(AnswerModeE2e, ANoteWaitsWithoutItsLabelAndALetterKeyBringsItWithTheLineUnderIt) {
    DesktopSession desktop;
    Process app;
    std::optional<XWindow> window;
    const std::string failure = StartToMainWindow(
        desktop, {.soundOn = 0, .wordOn = 1, .upNoteOnly = 0, .interval = 4000, .answerMode = 1},
        app, window);
    ASSERT_TRUE(window) << failure;
    window->Xdotool({"windowactivate", "--sync", "%w"});
    // The first tick comes after 4 s: then the note waits (3.5 s) with no label.
    std::optional<int> note;
    Image shot;
    std::optional<Point> origin;
    const auto until = std::chrono::steady_clock::now() + 12s;
    while (std::chrono::steady_clock::now() < until) {
        shot = window->Capture();
        origin = FindViewOrigin(shot);
        if (origin && !LabelShown(shot, *origin) && NoteShown(shot, *origin)) {
            note = NoteShown(shot, *origin);
            break;
        }
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(note) << "no note waited for its answer\n" << SolvaretLog(desktop);
    ASSERT_TRUE(window->PressKey(std::string(1, LetterOfNote(*note))));
    bool answered = false;
    for (int i = 0; i < 40 && !answered; ++i) {
        std::this_thread::sleep_for(25ms);
        shot = window->Capture();
        origin = FindViewOrigin(shot);
        answered = origin && LabelShown(shot, *origin) && DarkRows(shot, *origin, 142, 160);
    }
    EXPECT_TRUE(answered) << "no label with its second line after the right letter\n"
                          << window->Describe() << SolvaretLog(desktop);
    EXPECT_TRUE(
        std::filesystem::exists(desktop.Dir() / "home" / "data" / "Solvaret" / "record.sqlite"))
        << "the record in the session's data folder";
}

// The answers of the record, oldest first: "none", "letter" or "midi" for each note shown.
std::vector<std::string> RecordedInputs(const std::filesystem::path& record) {
    std::vector<std::string> inputs;
    if (!std::filesystem::exists(record)) {
        return {"(no record at " + record.string() + ")"};
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "e2e-record");
        db.setDatabaseName(QString::fromStdString(record.string()));
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec("SELECT input FROM answers ORDER BY id")) {
                while (query.next()) {
                    inputs.push_back(query.value(0).toString().toStdString());
                }
            } else {
                inputs.push_back("(" + query.lastError().text().toStdString() + ")");
            }
        } else {
            inputs.push_back("(" + db.lastError().text().toStdString() + ")");
        }
    }
    QSqlDatabase::removeDatabase("e2e-record");
    return inputs;
}

// A letter key held down for eight seconds: the X server repeats it about 25 times a second
// while note after note comes. The press answers the note that waits at most; no repeat
// answers any note after it.
TEST(AnswerModeE2e, AHeldLetterKeyAnswersNoLaterNote) {
    DesktopSession desktop;
    Process app;
    std::optional<XWindow> window;
    const std::string failure = StartToMainWindow(
        desktop, {.soundOn = 0, .wordOn = 1, .upNoteOnly = 0, .interval = 1500, .answerMode = 1},
        app, window);
    ASSERT_TRUE(window) << failure;
    ASSERT_TRUE(window->Xdotool({"windowactivate", "--sync", "%w"}).Succeeded());
    std::this_thread::sleep_for(2s); // the first tick has come and its note waits
    ASSERT_TRUE(window->Xdotool({"keydown", "d"}).Succeeded());
    std::this_thread::sleep_for(8s);
    ASSERT_TRUE(window->Xdotool({"keyup", "d"}).Succeeded());
    std::this_thread::sleep_for(2s);
    const int status = app.Stop(); // as the session ends it: the waiting note gets its row
    const std::vector<std::string> inputs =
        RecordedInputs(desktop.Dir() / "home" / "data" / "Solvaret" / "record.sqlite");
    std::string all;
    for (const std::string& input : inputs) {
        all += input + " ";
    }
    ASSERT_GE(inputs.size(), 6u) << all << "status " << status << "\n" << SolvaretLog(desktop);
    EXPECT_LE(std::count(inputs.begin(), inputs.end(), "letter"), 1)
        << "repeats answered later notes: " << all;
}

} // namespace
} // namespace e2e
