// Answer mode in the real program on a real X server: the first note waits for its answer with
// no label, a letter key typed into the window (as the window manager gives it the focus)
// brings the label with the line under it, no row is written while the Options dialog is open,
// and a held key's repeats answer nothing.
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

// From the first picture of the window on, the note waits with no label (only the hint under
// it) however long the drill's interval is, until the right letter brings its label.
TEST(AnswerModeE2e, TheFirstNoteWaitsWithoutItsLabelAndALetterKeyBringsIt) {
    DesktopSession desktop;
    Process app;
    std::optional<XWindow> window;
    const std::string failure = StartToMainWindow(
        desktop, {.soundOn = 0, .wordOn = 1, .upNoteOnly = 0, .interval = 1000, .answerMode = 1},
        app, window);
    ASSERT_TRUE(window) << failure;
    window->Xdotool({"windowactivate", "--sync", "%w"});
    std::optional<int> note;
    Image shot;
    std::optional<Point> origin;
    int pictures = 0;
    const auto until = std::chrono::steady_clock::now() + 3s; // three of the drill's intervals
    while (std::chrono::steady_clock::now() < until) {
        shot = window->Capture();
        origin = FindViewOrigin(shot);
        if (origin) {
            ++pictures;
            ASSERT_FALSE(LabelLineShown(shot, *origin))
                << "a label before the answer, picture " << pictures << "\n"
                << SolvaretLog(desktop);
            if (const auto shown = NoteShown(shot, *origin)) {
                EXPECT_TRUE(!note || *note == *shown) << "the interval brought another note";
                note = shown;
                EXPECT_TRUE(SecondLineShown(shot, *origin)) << "the hint under the note";
            }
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
        answered = origin && LabelLineShown(shot, *origin) && SecondLineShown(shot, *origin);
    }
    EXPECT_TRUE(answered) << "no label with its second line after the right letter\n"
                          << window->Describe() << SolvaretLog(desktop);
    EXPECT_TRUE(
        std::filesystem::exists(desktop.Dir() / "home" / "data" / "Solvaret" / "record.sqlite"))
        << "the record in the session's data folder";
}

// The rows of the record, oldest first: the input ("none", "letter" or "midi") of each note
// shown, with "+absent" for one shown while nobody practised.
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
            if (query.exec("SELECT input, absent FROM answers ORDER BY id")) {
                while (query.next()) {
                    inputs.push_back(query.value(0).toString().toStdString() +
                                     (query.value(1).toInt() != 0 ? "+absent" : ""));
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

std::string Joined(const std::vector<std::string>& inputs) {
    std::string all;
    for (const std::string& input : inputs) {
        all += input + " ";
    }
    return all;
}

std::filesystem::path RecordOf(const DesktopSession& desktop) {
    return desktop.Dir() / "home" / "data" / "Solvaret" / "record.sqlite";
}

// While the Options dialog is open no note comes and no row is written: the note that waited
// is recorded absent, and after the dialog the view stays paused, the staff without a note.
TEST(AnswerModeE2e, NoRowWhileTheOptionsDialogIsOpen) {
    DesktopSession desktop;
    Process app;
    std::optional<XWindow> window;
    const std::string failure = StartToMainWindow(desktop,
                                                  {.soundOn = 0,
                                                   .wordOn = 1,
                                                   .upNoteOnly = 0,
                                                   .interval = 1000,
                                                   .answerMode = 1,
                                                   .answerTime = 1000},
                                                  app, window);
    ASSERT_TRUE(window) << failure;
    const std::optional<XWindow> dialog = OpenOptions(desktop, app, *window);
    ASSERT_TRUE(dialog) << "the Options dialog did not open\n" << SolvaretLog(desktop);
    // Longer than three notes' time to answer and delay.
    std::this_thread::sleep_for(7s);
    const std::vector<std::string> during = RecordedInputs(RecordOf(desktop));
    dialog->Xdotool({"windowactivate", "--sync", "%w"});
    dialog->Xdotool({"key", "Escape"});
    std::this_thread::sleep_for(3s);
    const Image shot = window->Capture();
    const std::optional<Point> origin = FindViewOrigin(shot);
    ASSERT_TRUE(origin) << "no staff after the dialog\n" << window->Describe();
    EXPECT_FALSE(NoteShown(shot, *origin)) << "a note while paused";
    EXPECT_FALSE(LabelLineShown(shot, *origin));
    EXPECT_TRUE(SecondLineShown(shot, *origin)) << "the pause's line";
    app.Stop();
    const std::vector<std::string> inputs = RecordedInputs(RecordOf(desktop));
    // The first note came at once and waited when the dialog opened: it alone is recorded.
    EXPECT_EQ(during.size(), 1u) << Joined(during) << SolvaretLog(desktop);
    EXPECT_EQ(inputs, during) << "rows after the dialog: " << Joined(inputs);
    for (const std::string& input : inputs) {
        EXPECT_EQ(input, "none+absent") << Joined(inputs);
    }
}

// A letter key held down for eight seconds: the X server repeats it about 25 times a second
// while notes come and go by their time to answer. The press answers the note that waits at
// most; no repeat answers any note after it (nor resumes the pause that three unanswered notes
// bring).
TEST(AnswerModeE2e, AHeldLetterKeyAnswersNoLaterNote) {
    DesktopSession desktop;
    Process app;
    std::optional<XWindow> window;
    const std::string failure = StartToMainWindow(desktop,
                                                  {.soundOn = 0,
                                                   .wordOn = 1,
                                                   .upNoteOnly = 0,
                                                   .interval = 1500,
                                                   .answerMode = 1,
                                                   .answerTime = 1000},
                                                  app, window);
    ASSERT_TRUE(window) << failure;
    ASSERT_TRUE(window->Xdotool({"windowactivate", "--sync", "%w"}).Succeeded());
    std::this_thread::sleep_for(1s); // the first note waits
    ASSERT_TRUE(window->Xdotool({"keydown", "d"}).Succeeded());
    std::this_thread::sleep_for(8s);
    ASSERT_TRUE(window->Xdotool({"keyup", "d"}).Succeeded());
    std::this_thread::sleep_for(1s);
    const int status = app.Stop(); // as the session ends it: the waiting note gets its row
    const std::vector<std::string> inputs = RecordedInputs(RecordOf(desktop));
    ASSERT_GE(inputs.size(), 3u) << Joined(inputs) << "status " << status << "\n"
                                 << SolvaretLog(desktop);
    EXPECT_LE(std::count(inputs.begin(), inputs.end(), "letter"), 1)
        << "repeats answered later notes: " << Joined(inputs);
}

} // namespace
} // namespace e2e
