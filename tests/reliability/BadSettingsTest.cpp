// Settings files that cannot be read, or that a write must not damage: the view starts with the
// defaults wherever nothing can be read, and a write either stores the whole new file or leaves
// what was there untouched.
#include "DrillFixture.h"

#include "framework/afx_testing.h"
#include "res/Dialogs.h"
#include "settings/Settings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLockFile>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

namespace reliability {
namespace {

namespace fs = std::filesystem;
using drill_test::DrillFixture;

std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(n, '\0');
    for (char& c : bytes)
        c = char(random());
    return bytes;
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.flush()) << path;
}

const char* const kStored = "[Setting]\nSoundOn=0\nWordOn=0\nInterval=777\nUpNoteOnly=0\n"
                            "Sinterval=55\n";

// What stands at a path: its kind, its link target, its bytes.
struct Snapshot {
    fs::file_type type = fs::file_type::none;
    std::string target;
    std::string bytes;
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const fs::path& path) {
    Snapshot s;
    s.type = fs::symlink_status(path).type();
    if (s.type == fs::file_type::symlink)
        s.target = fs::read_symlink(path).string();
    if (fs::is_regular_file(path)) {
        std::ifstream in(path, std::ios::binary);
        s.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return s;
}

// The files of a folder, but the store's lock file.
std::vector<std::string> FilesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() != ".lock")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct BadStore {
    const char* name;
    std::function<void(const fs::path& ini)> make;
    bool readable;                // the stored values can still be read
    std::optional<bool> writes{}; // what the write must report; unset: either
};

// Ends the test program with a failure when a test does not finish in time: a read or write
// that hangs on the store's lock would otherwise hang the test for ever.
class HangGuard {
public:
    explicit HangGuard(std::chrono::seconds limit)
        : m_thread([this, limit] {
              std::unique_lock lock(m_mutex);
              if (!m_done.wait_for(lock, limit, [this] { return m_finished; })) {
                  std::fprintf(stderr, "the test hung for %lld s\n", (long long)limit.count());
                  std::_Exit(1);
              }
          }) {}
    ~HangGuard() {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_one();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

class BadSettings : public DrillFixture, public ::testing::WithParamInterface<BadStore> {
protected:
    fs::path Ini() const { return config.SettingsFile().toStdString(); }

    void ExpectStoredOrDefaults(bool stored) {
        EXPECT_EQ(view->m_bSoundOn, stored ? 0 : 1);
        EXPECT_EQ(view->m_bWordOn, stored ? 0 : 1);
        EXPECT_EQ(view->m_nInterval, stored ? 777u : 2000u);
        EXPECT_EQ(view->m_bUpNoteOnly, stored ? 0 : 1);
        EXPECT_EQ(view->m_nSinterval, stored ? 55u : 0u);
        EXPECT_EQ(afx::GetTimerPeriod(*view, NOTE_TIMER_ID), stored ? 777u : 2000u);
    }

    // One write as the Options dialog makes it. Whatever the write reports, the store then holds
    // either exactly what it held before or a whole new file from which the value reads back,
    // and no temporary file is left beside it.
    void ExpectWriteWholeOrNothing() {
        const fs::path dir = Ini().parent_path();
        const Snapshot before = Take(Ini());
        std::vector<std::string> allowed = FilesIn(dir);
        allowed.push_back(Ini().filename().string());
        if (before.type == fs::file_type::symlink)
            allowed.push_back(fs::path(before.target).filename().string());
        const BOOL written = app.WriteProfileInt(kSettingSection, kInterval.name, 4321);
        if (GetParam().writes) {
            EXPECT_EQ(bool(written), *GetParam().writes);
        }
        if (Take(Ini()) == before)
            EXPECT_FALSE(written) << "a write reported as done changed nothing";
        else
            EXPECT_EQ(app.GetProfileInt(kSettingSection, kInterval.name, 2000), 4321u)
                << "the file was changed but does not hold the value";
        for (const std::string& name : FilesIn(dir))
            EXPECT_NE(std::find(allowed.begin(), allowed.end(), name), allowed.end())
                << "a write left " << name << " behind";
    }
};

TEST_P(BadSettings, ViewStartsAndWritesAreWholeOrNothing) {
    const HangGuard guard(std::chrono::seconds(60));
    fs::create_directories(Ini().parent_path());
    GetParam().make(Ini());
    Activate();
    ExpectStoredOrDefaults(GetParam().readable);
    EXPECT_EQ(view->m_nNote, 1);
    RepaintNow();
    ExpectWriteWholeOrNothing();
}

const BadStore kUnreadable[] = {
    {"RandomBytes", [](const fs::path& ini) { WriteBytes(ini, RandomBytes(64 * 1024, 7)); }, false},
    {"Empty", [](const fs::path& ini) { WriteBytes(ini, ""); }, false},
    {"FiftyMegabytes", [](const fs::path& ini) { WriteBytes(ini, RandomBytes(50u << 20, 11)); },
     false},
    {"Directory", [](const fs::path& ini) { fs::create_directory(ini); }, false},
    {"DanglingLink",
     [](const fs::path& ini) { fs::create_symlink(ini.parent_path() / "gone.ini", ini); }, false},
};
INSTANTIATE_TEST_SUITE_P(Store, BadSettings, ::testing::ValuesIn(kUnreadable),
                         [](const auto& info) { return std::string(info.param.name); });

fs::path LockOf(const fs::path& ini) {
    return ini.string() + ".lock";
}

// The store's lock as a copy of the program leaves it when it dies while it writes: taken by
// a child process that then ends without letting it go.
void LeaveLockOfGoneProcess(const fs::path& ini) {
    const pid_t child = fork();
    if (child == 0) {
        QLockFile lock(QString::fromStdString(LockOf(ini).string()));
        _exit(lock.tryLock(0) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child took no lock";
    ASSERT_TRUE(fs::is_regular_file(LockOf(ini)));
}

// A lock that nobody lets go: the store still reads, and a write gives up (after about 2 s)
// and fails; the lock of a process that is gone is taken over at once and the write is done.
const BadStore kLocked[] = {
    {"LockIsAFolder",
     [](const fs::path& ini) {
         WriteBytes(ini, kStored);
         fs::create_directory(LockOf(ini));
     },
     true, false},
    {"LockFileNobodyCanRead",
     [](const fs::path& ini) {
         WriteBytes(ini, kStored);
         WriteBytes(LockOf(ini), RandomBytes(100, 3));
     },
     true, false},
    {"LockOfAGoneProcess",
     [](const fs::path& ini) {
         WriteBytes(ini, kStored);
         LeaveLockOfGoneProcess(ini);
     },
     true, true},
};
INSTANTIATE_TEST_SUITE_P(Locked, BadSettings, ::testing::ValuesIn(kLocked),
                         [](const auto& info) { return std::string(info.param.name); });

// OK in the Options dialog while the store's lock is held for ever: the writes fail unreported,
// the dialog closes as it would and the view goes on with what the store holds.
TEST_F(DrillFixture, OptionsOkWithTheStoreLockedForEverClosesTheDialog) {
    const HangGuard guard(std::chrono::seconds(60));
    const fs::path ini = config.SettingsFile().toStdString();
    fs::create_directories(ini.parent_path());
    WriteBytes(ini, kStored);
    fs::create_directory(LockOf(ini));
    ResourceTable resources{};
    resources.dialogs = g_dialogTemplates;
    afx::SetResources(&resources);
    Activate();
    int dialogs = 0;
    modals.Then([&dialogs](QWidget* dialog) {
        ++dialogs;
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
            if (button->text() == "OK")
                button->click();
    });
    view->OnOptions();
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(modals.Boxes().empty()) << "a failed write is not reported";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(Take(ini).bytes, kStored);
    EXPECT_EQ(view->m_nInterval, 777u);
    EXPECT_EQ(afx::GetTimerPeriod(*view, NOTE_TIMER_ID), 777u);
    afx::SetResources(nullptr);
}

// Permissions hold only for an unprivileged user; as root these run again under another user.
const BadStore kProtected[] = {
    {"ReadOnlyFile",
     [](const fs::path& ini) {
         WriteBytes(ini, kStored);
         fs::permissions(ini, fs::perms::owner_read | fs::perms::group_read);
     },
     true},
    {"UnwritableFolder",
     [](const fs::path& ini) {
         WriteBytes(ini, kStored);
         fs::permissions(ini.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
     },
     true},
    {"UnreadableFile",
     [](const fs::path& ini) {
         WriteBytes(ini, kStored);
         fs::permissions(ini, fs::perms::none);
     },
     false},
};

class Unprivileged : public BadSettings {
protected:
    void SetUp() override {
        if (geteuid() == 0)
            GTEST_SKIP() << "as root; reliability_settings_unprivileged_test runs these";
        BadSettings::SetUp();
    }
    void TearDown() override {
        if (geteuid() == 0)
            return;
        // Let the settings folder be removed again.
        std::error_code ignored;
        fs::permissions(Ini().parent_path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        BadSettings::TearDown();
    }
};

TEST_P(Unprivileged, ViewStartsAndWritesAreWholeOrNothing) {
    fs::create_directories(Ini().parent_path());
    GetParam().make(Ini());
    Activate();
    ExpectStoredOrDefaults(GetParam().readable);
    RepaintNow();
    ExpectWriteWholeOrNothing();
}
INSTANTIATE_TEST_SUITE_P(Store, Unprivileged, ::testing::ValuesIn(kProtected),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace reliability
