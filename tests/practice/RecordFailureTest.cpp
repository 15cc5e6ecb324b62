// Answer mode when the record fails: a damaged record is renamed aside with one
// message; a data folder that cannot hold a record, or writes that fail, show
// one message per run and the drill goes on; a locked record keeps the rows
// and writes them when it frees, without a message.
#include "FileSizeLimit.h"
#include "MadeRows.h"
#include "PracticeFixture.h"

#include "practice/PracticeSettings.h"
#include "practice/core/NoteNames.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace practice_test {
namespace {

class RecordFailureTest : public PracticeFixture {
protected:
    void SetUp() override {
        PracticeFixture::SetUp();
        StorePractice(kAnswerMode, 1);
    }
    // Shows n notes and answers each rightly; true when each showed its time.
    bool AnswerNotes(int n) {
        for (int i = 0; i < n; ++i) {
            Tick();
            TypeLetter(practice::LetterOfNote(view->m_nNote));
            if (Mode()->Waiting() || !Mode()->SecondLine().startsWith(QChar(0x25CB))) {
                return false;
            }
        }
        return true;
    }
    // The message boxes shown so far, each answered. A box up for longer than answer mode's
    // check for dialogs (200 ms), as every box a learner reads is, pauses the session, and the
    // learner's next key only resumes it; the driver here may close one sooner. The session goes
    // on from here either way.
    std::size_t BoxesAfterPumping() {
        testing_support::Pump(100);
        if (Mode()->Paused()) {
            TypeSpace();
        }
        EXPECT_FALSE(Mode()->Paused());
        return modals.Boxes().size();
    }
};

TEST_F(RecordFailureTest, ADamagedRecordIsRenamedAsideWithOneMessageAndANewOneIsKept) {
    ASSERT_TRUE(QDir().mkpath(m_data.path() + "/Solvaret"));
    QFile damaged(RecordPath());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray(3000, '#'));
    damaged.close();
    ActivateWith(5000, 0);
    ASSERT_EQ(BoxesAfterPumping(), 1u);
    const QString aside = Mode()->GetRecord().RenamedTo();
    ASSERT_FALSE(aside.isEmpty());
    EXPECT_TRUE(modals.Boxes()[0].text.contains(aside)) << modals.Boxes()[0].text.toStdString();
    EXPECT_EQ(QFile(aside).size(), 3000);
    EXPECT_TRUE(AnswerNotes(3));
    EXPECT_EQ(RowsOnDisk().size(), 3u);
    EXPECT_EQ(BoxesAfterPumping(), 1u);
}

TEST_F(RecordFailureTest, AFolderThatCannotHoldTheRecordGivesOneMessageAndTheDrillGoesOn) {
    QFile blocker(m_data.path() + "/Solvaret"); // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ActivateWith(5000, 0);
    EXPECT_TRUE(AnswerNotes(4));
    EXPECT_EQ(BoxesAfterPumping(), 1u);
    EXPECT_TRUE(AnswerNotes(2));
    EXPECT_EQ(BoxesAfterPumping(), 1u);
}

TEST_F(RecordFailureTest, ALockedRecordKeepsTheAnswersAndWritesThemWhenItFrees) {
    ActivateWith(5000, 0);
    ASSERT_TRUE(AnswerNotes(1));
    WithConnection(RecordPath(), [&](QSqlDatabase& db) {
        QSqlQuery lock(db);
        ASSERT_TRUE(lock.exec("BEGIN EXCLUSIVE"));
        EXPECT_TRUE(AnswerNotes(2)) << "each answer shows its time under the lock";
        EXPECT_EQ(Mode()->GetRecord().Pending(), 2u);
        lock.exec("ROLLBACK");
    });
    EXPECT_TRUE(AnswerNotes(1));
    EXPECT_TRUE(testing_support::PumpUntil([&] { return RowsOnDisk().size() == 4u; }, 10000))
        << "the rows before, under and after the lock";
    EXPECT_EQ(BoxesAfterPumping(), 0u);
}

TEST_F(RecordFailureTest, WritesThatFailShowOneMessagePerRunAndTheRowsComeLater) {
    ActivateWith(5000, 0);
    ASSERT_TRUE(AnswerNotes(1));
    ASSERT_EQ(BoxesAfterPumping(), 0u);
    {
        // The journal grows past the limit after a few rows.
        FileSizeLimit limit(48 * 1024);
        ASSERT_TRUE(limit.IsSet());
        EXPECT_TRUE(AnswerNotes(20));
        EXPECT_GT(Mode()->GetRecord().Pending(), 0u);
        ASSERT_EQ(BoxesAfterPumping(), 1u);
        EXPECT_TRUE(modals.Boxes()[0].text.contains(QString::fromUtf8(u8"書き込めません")))
            << modals.Boxes()[0].text.toStdString();
        EXPECT_TRUE(AnswerNotes(3));
    }
    EXPECT_TRUE(AnswerNotes(1));
    EXPECT_TRUE(testing_support::PumpUntil([&] { return RowsOnDisk().size() == 25u; }, 10000))
        << "every row of the run, once the limit is gone";
    EXPECT_EQ(BoxesAfterPumping(), 1u);
}

} // namespace
} // namespace practice_test
