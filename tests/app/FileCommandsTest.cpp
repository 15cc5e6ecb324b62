// New, Open and Save over the empty document: what they keep, what they
// write, and what they never overwrite.
#include "ShellFixture.h"

#include "framework/afx_testing.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

namespace shell_test {
namespace {

using kbgm_recorder::CallsOf;

class FileCommands : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        StoreSettings("Interval=100000\n"); // no tick meanwhile
        StartAndSettle();
    }
    std::string RecentFirst() {
        const std::vector<CString> recent = app->GetRecentFileList();
        return recent.empty() ? std::string() : std::string(recent.front());
    }
};

TEST_F(FileCommands, NewAndOpenKeepCaptionNoteSettingsAndTimer) {
    const QString opened = PathOf("opened.txt");
    WriteAll(opened, "text");
    View()->m_nNote = 5;
    StoreSettings("Interval=3333\nSoundOn=0\n"); // not read again by New or Open
    CSolvaretView* view = View();

    Command(ID_FILE_NEW);
    modals->Then([&](QWidget* modal) { ChooseFile(modal, opened); });
    Command(ID_FILE_OPEN);

    EXPECT_EQ(modals->ModalsSeen(), 1); // the open dialog, and no question
    EXPECT_EQ(View(), view);
    EXPECT_EQ(Caption(), QString::fromUtf8(u8"読む - Solvaret"));
    EXPECT_EQ(View()->m_nNote, 5);
    EXPECT_EQ(View()->m_nInterval, 100000u);
    EXPECT_TRUE(View()->m_bSoundOn);
    EXPECT_EQ(afx::GetTimerPeriod(*View(), NOTE_TIMER_ID), 100000u);
    // Each repainted the same note.
    const auto plays = CallsOf("KBGMPlay");
    EXPECT_GE(plays.size(), 2u);
    for (const kbgm_recorder::Call& play : plays) {
        EXPECT_EQ(play.args.at(0), kbgm_recorder::HandleOfLoad(4));
    }
    EXPECT_EQ(Doc()->GetPathName(), opened.toStdString());
    EXPECT_EQ(RecentFirst(), opened.toStdString());
    EXPECT_EQ(ReadAll(opened), "text");
}

TEST_F(FileCommands, OpenDialogOffersAllFilesAndCancelChangesNothing) {
    QStringList filters;
    modals->Then([&](QWidget* modal) {
        filters = AsFileDialog(modal)->nameFilters();
        CancelFileDialog(modal);
    });
    Command(ID_FILE_OPEN);
    EXPECT_EQ(filters, QStringList{QString::fromUtf8(u8"すべてのファイル (*)")});
    EXPECT_TRUE(SoundCalls().empty());
    EXPECT_EQ(Doc()->GetPathName(), "");
    EXPECT_EQ(Caption(), QString::fromUtf8(u8"読む - Solvaret"));
}

TEST_F(FileCommands, OpenTakesAFileWithoutExtension) {
    const QString plain = PathOf("README");
    WriteAll(plain, "x");
    modals->Then([&](QWidget* modal) { ChooseFile(modal, plain); });
    Command(ID_FILE_OPEN);
    EXPECT_EQ(Doc()->GetPathName(), plain.toStdString());
    EXPECT_TRUE(modals->Boxes().empty());
}

TEST_F(FileCommands, SaveProposesTheTitleAndWritesAnEmptyFile) {
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(files.path()));
    QString proposed;
    modals->Then([&](QWidget* modal) {
        proposed = modal->findChild<QLineEdit*>("fileNameEdit")->text();
        ChooseFile(modal, proposed); // as proposed, in the current folder
    });
    Command(ID_FILE_SAVE);
    QDir::setCurrent(before);

    EXPECT_EQ(proposed, QString::fromUtf8(u8"読む"));
    const QString saved = PathOf(QString::fromUtf8(u8"読む"));
    ASSERT_TRUE(QFileInfo::exists(saved));
    EXPECT_EQ(QFileInfo(saved).size(), 0);
    EXPECT_EQ(QDir(files.path()).entryList(QDir::Files), QStringList{QString::fromUtf8(u8"読む")});
    EXPECT_EQ(Doc()->GetPathName(), saved.toStdString());
    EXPECT_EQ(RecentFirst(), saved.toStdString());
    EXPECT_EQ(Caption(), QString::fromUtf8(u8"読む - Solvaret"));
}

TEST_F(FileCommands, SaveCancelledWritesNothing) {
    modals->Then([](QWidget* modal) { CancelFileDialog(modal); });
    Command(ID_FILE_SAVE);
    EXPECT_EQ(modals->ModalsSeen(), 1);
    EXPECT_TRUE(QDir(files.path()).isEmpty());
    EXPECT_EQ(Doc()->GetPathName(), "");
}

TEST_F(FileCommands, SaveAsksBeforeReplacingAFile) {
    const QString taken = PathOf("taken");
    WriteAll(taken, "old content");
    modals->Then([&](QWidget* modal) { ChooseFile(modal, taken); });
    modals->ThenClick(QString::fromUtf8(u8"いいえ(&N)"));
    modals->Then([](QWidget* modal) { CancelFileDialog(modal); }); // the dialog again
    Command(ID_FILE_SAVE);
    ASSERT_EQ(modals->Boxes().size(), 1u);
    EXPECT_EQ(modals->Boxes()[0].title, "Solvaret");
    EXPECT_TRUE(modals->Boxes()[0].text.contains(taken));
    EXPECT_EQ(ReadAll(taken), "old content");
    EXPECT_EQ(Doc()->GetPathName(), "");

    modals->Then([&](QWidget* modal) { ChooseFile(modal, taken); });
    modals->ThenClick(QString::fromUtf8(u8"はい(&Y)"));
    Command(ID_FILE_SAVE);
    EXPECT_EQ(ReadAll(taken), "");
    EXPECT_EQ(Doc()->GetPathName(), taken.toStdString());
}

TEST_F(FileCommands, SaveAfterOpenNeverOverwritesTheOpenedFileUnasked) {
    const QString kept = PathOf("kept.bin");
    const std::string bytes("line 1\n\0\xff\x81\x40 end", 15);
    WriteAll(kept, bytes);
    modals->Then([&](QWidget* modal) { ChooseFile(modal, kept); });
    Command(ID_FILE_OPEN);
    ASSERT_EQ(Doc()->GetPathName(), kept.toStdString());

    // Save asks for a name, as for an untitled document.
    QString proposed;
    modals->Then([&](QWidget* modal) {
        proposed = modal->findChild<QLineEdit*>("fileNameEdit")->text();
        CancelFileDialog(modal);
    });
    Command(ID_FILE_SAVE);
    EXPECT_EQ(proposed, QString::fromUtf8(u8"読む"));
    EXPECT_EQ(ReadAll(kept), bytes);

    const QString other = PathOf("other");
    modals->Then([&](QWidget* modal) { ChooseFile(modal, other); });
    Command(ID_FILE_SAVE);
    EXPECT_EQ(ReadAll(kept), bytes);
    EXPECT_EQ(ReadAll(other), "");
    EXPECT_EQ(Doc()->GetPathName(), other.toStdString());

    // A path that Save wrote is written again without a question.
    WriteAll(other, "changed elsewhere");
    const int seen = modals->ModalsSeen();
    Command(ID_FILE_SAVE);
    EXPECT_EQ(modals->ModalsSeen(), seen);
    EXPECT_EQ(ReadAll(other), "");
    EXPECT_EQ(ReadAll(kept), bytes);
}

TEST_F(FileCommands, UnwritableTargetGetsTheMessageAndTheProgramRunsOn) {
    const QString target = PathOf("no-such-folder/notes");
    modals->Then([&](QWidget* modal) { ChooseFile(modal, target); });
    Command(ID_FILE_SAVE);
    ASSERT_EQ(modals->Boxes().size(), 1u);
    EXPECT_EQ(modals->Boxes()[0].title, "Solvaret");
    EXPECT_TRUE(modals->Boxes()[0].text.contains(QDir::toNativeSeparators(target)));
    EXPECT_TRUE(QDir(files.path()).isEmpty());
    EXPECT_EQ(Doc()->GetPathName(), "");
    EXPECT_EQ(Caption(), QString::fromUtf8(u8"読む - Solvaret"));
    ASSERT_NE(Frame(), nullptr);
    EXPECT_EQ(afx::GetTimerPeriod(*View(), NOTE_TIMER_ID), 100000u);
}

} // namespace
} // namespace shell_test
