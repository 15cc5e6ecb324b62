// Paths that are no regular file (a FIFO, a device) on the command line, in
// Open and in Save: refused at once with the framework's message, nothing
// else changed; and Save replaces a file only once the new one is complete.
#include "ShellFixture.h"

#include "framework/afx_testing.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace shell_test {
namespace {

using namespace std::chrono_literals;

const QString kOpenFailed = QString::fromUtf8(u8"このファイルを開けませんでした。");
const QString kSaveFailed = QString::fromUtf8(u8"このファイルに保存できませんでした。");

// Should the program block on a FIFO, this opens its other end after a while,
// so that the test goes on (and fails) instead of hanging.
class FifoRescue {
public:
    explicit FifoRescue(const QString& fifo)
        : m_thread([this, path = QFile::encodeName(fifo).toStdString()] {
              std::unique_lock lock(m_mutex);
              if (!m_done.wait_for(lock, 3s, [this] { return m_stop; })) {
                  m_fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
                  m_rescued = true;
              }
          }) {}
    ~FifoRescue() {
        Finish();
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    // True when the program had blocked and needed the other end.
    bool Finish() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_done.notify_all();
        if (m_thread.joinable()) {
            m_thread.join();
        }
        return m_rescued;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_stop = false;
    std::atomic<bool> m_rescued = false;
    int m_fd = -1;
    std::thread m_thread;
};

// The paths of the cases: a FIFO in the test's folder, or a device.
QString MakeNonRegular(ShellFixture& test, const char* kind) {
    if (std::string(kind) == "fifo") {
        const QString fifo = test.PathOf("pipe");
        EXPECT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        return fifo;
    }
    return QStringLiteral("/dev/null");
}

// The type bits of the file at path (S_IFIFO, S_IFCHR, ...); 0 when there is none.
mode_t FileType(const QString& path) {
    struct stat info {};
    return stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

class NonRegularPath : public ShellFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(NonRegularPath, OnTheCommandLineEndsStartUpAfterTheMessage) {
    const QString path = MakeNonRegular(*this, GetParam());
    FifoRescue rescue(path);
    EXPECT_FALSE(Start({path.toStdString()}));
    EXPECT_FALSE(rescue.Finish()) << "blocked opening " << path.toStdString();
    EXPECT_EQ(app->m_pMainWnd, nullptr);
    ASSERT_EQ(modals->Boxes().size(), 1u);
    EXPECT_EQ(modals->Boxes()[0].title, "Solvaret");
    EXPECT_TRUE(modals->Boxes()[0].text.contains(path));
    EXPECT_TRUE(modals->Boxes()[0].text.contains(kOpenFailed))
        << modals->Boxes()[0].text.toStdString();
}

TEST_P(NonRegularPath, OpenIsRefusedAndTheDrillRunsOn) {
    StoreSettings("Interval=100000\n");
    StartAndSettle();
    const QString path = MakeNonRegular(*this, GetParam());
    FifoRescue rescue(path);
    modals->Then([&](QWidget* modal) { ChooseFile(modal, path); });
    Command(ID_FILE_OPEN);
    EXPECT_FALSE(rescue.Finish()) << "blocked opening " << path.toStdString();
    ASSERT_EQ(modals->Boxes().size(), 1u);
    EXPECT_TRUE(modals->Boxes()[0].text.contains(kOpenFailed))
        << modals->Boxes()[0].text.toStdString();
    EXPECT_EQ(Doc()->GetPathName(), "");
    EXPECT_EQ(Caption(), QString::fromUtf8(u8"読む - Solvaret"));
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_EQ(afx::GetTimerPeriod(*View(), NOTE_TIMER_ID), 100000u);
}

TEST_P(NonRegularPath, SaveOverItIsRefusedAndLeavesItAsItWas) {
    StoreSettings("Interval=100000\n");
    StartAndSettle();
    const QString path = MakeNonRegular(*this, GetParam());
    const mode_t kind = FileType(path);
    FifoRescue rescue(path);
    modals->Then([&](QWidget* modal) { ChooseFile(modal, path); });
    modals->ThenClick(QString::fromUtf8(u8"はい(&Y)"));
    Command(ID_FILE_SAVE);
    EXPECT_FALSE(rescue.Finish()) << "blocked writing " << path.toStdString();
    ASSERT_EQ(modals->Boxes().size(), 2u); // replace?, then the refusal
    EXPECT_TRUE(modals->Boxes()[1].text.contains(path));
    EXPECT_TRUE(modals->Boxes()[1].text.contains(kSaveFailed))
        << modals->Boxes()[1].text.toStdString();
    EXPECT_EQ(FileType(path), kind) << "the file was replaced";
    EXPECT_EQ(Doc()->GetPathName(), "");
    EXPECT_EQ(Caption(), QString::fromUtf8(u8"読む - Solvaret"));
}

INSTANTIATE_TEST_SUITE_P(FifoOrDevice, NonRegularPath, ::testing::Values("fifo", "device"));

TEST_F(ShellFixture, SaveKeepsTheReplacedFilesPermissions) {
    StoreSettings("Interval=100000\n");
    StartAndSettle();
    const QString target = PathOf("kept-mode");
    WriteAll(target, "old");
    ASSERT_EQ(chmod(QFile::encodeName(target).constData(), 0640), 0);
    modals->Then([&](QWidget* modal) { ChooseFile(modal, target); });
    modals->ThenClick(QString::fromUtf8(u8"はい(&Y)"));
    Command(ID_FILE_SAVE);
    EXPECT_EQ(ReadAll(target), "");
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(target).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(QDir(files.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"kept-mode"}); // no temporary file left behind
}

// A document that looks at its target while it is being saved.
class ProbeDoc : public CDocument {
public:
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            seenDuringSave = ReadAll(target);
        }
    }
    QString target;
    std::string seenDuringSave;
};

TEST_F(ShellFixture, AnInterruptedSaveLeavesTheOldFileWhole) {
    ProbeDoc doc;
    doc.target = PathOf("whole");
    WriteAll(doc.target, "old content");
    ASSERT_TRUE(doc.OnSaveDocument(QFile::encodeName(doc.target).toStdString()));
    // Had the save stopped inside Serialize, the old file would have been there, whole.
    EXPECT_EQ(doc.seenDuringSave, "old content");
    EXPECT_EQ(ReadAll(doc.target), "");
}

} // namespace
} // namespace shell_test
