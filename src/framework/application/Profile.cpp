// The application's profile: a per-user settings store in QSettings' INI file
// (organization = registry key, application = application name), so on Linux
// $XDG_CONFIG_HOME/<key>/<app>.ini. Every call opens the file anew: a value
// written by another running copy is seen by the next read.
//
// Reads take no lock. A write takes the store's lock file (the one QSettings
// itself takes, so every writer of the file waits for the others), but waits
// for it only a bounded time: a lock that is never let go (a folder of that
// name, a lock file nobody can read) makes the write fail instead of hanging.
// A lock left by a process that no longer runs is taken over at once. Under
// the lock the change is made on a private copy by QSettings and the copy
// replaces the store in one rename, so the store is never seen half-written.
#include "afxapp.h"
#include "dialogs/Numbers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace {
const char* const kRecentFileSection = "Recent File List";

// A fresh view of the store, for reading.
std::unique_ptr<QSettings> OpenStore(const CWinApp& app) {
    const QString organization =
        app.m_pszRegistryKey != nullptr ? afx::FromCp932(app.m_pszRegistryKey) : QString();
    return std::make_unique<QSettings>(
        QSettings::IniFormat, QSettings::UserScope, organization,
        afx::FromCp932(app.m_pszAppName != nullptr ? app.m_pszAppName : ""));
}

QString KeyOf(const char* section, const char* entry) {
    return afx::FromCp932(section) + '/' + afx::FromCp932(entry);
}

// The stored text of a key, or nothing when the key is missing, holds no
// plain text (a list, a typed value) or the file could not be read.
std::optional<QString> ReadText(const QSettings& store, const QString& key) {
    if (store.status() != QSettings::NoError) {
        return std::nullopt;
    }
    const QVariant value = store.value(key);
    if (!value.isValid() || value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return value.toString();
}

// How long a write waits for another writer's lock, and how often it looks
// again meanwhile. Writers hold the lock for a few milliseconds; looking often
// lets a write get in between the writes of a copy that writes many in a row.
// After one write has waited in vain, the writes to the same store that follow
// within the same time (the rest of one OK press) look once and do not wait.
constexpr std::chrono::milliseconds kLockWait{2000};
constexpr std::chrono::milliseconds kLockRetry{2};

struct StuckLock {
    QString path;
    std::chrono::steady_clock::time_point since;
};
std::optional<StuckLock> g_stuckLock;

bool TakeLock(QLockFile& lock, const QString& path) {
    using Clock = std::chrono::steady_clock;
    const bool recentlyStuck =
        g_stuckLock && g_stuckLock->path == path && Clock::now() - g_stuckLock->since < kLockWait;
    const Clock::time_point deadline =
        Clock::now() + (recentlyStuck ? Clock::duration(0) : kLockWait);
    for (;;) {
        // A stale lock (its process gone) is taken over within this call.
        if (lock.tryLock(std::chrono::milliseconds(0))) {
            g_stuckLock.reset();
            return true;
        }
        if (lock.error() != QLockFile::LockFailedError) {
            return false; // no permission to make a lock here
        }
        if (Clock::now() >= deadline) {
            if (!recentlyStuck) {
                g_stuckLock = StuckLock{path, Clock::now()};
            }
            return false;
        }
        std::this_thread::sleep_for(kLockRetry);
    }
}

// Where the private copy of a write is made: memory-backed folders first, so
// that the flushes QSettings makes of the copy (and of its own lock) cost no
// disk writes; the temporary folder otherwise.
QString WorkRoot() {
    for (const QString& dir :
         {qEnvironmentVariable("XDG_RUNTIME_DIR"), QStringLiteral("/dev/shm")}) {
        if (!dir.isEmpty() && QFileInfo(dir).isDir() && QFileInfo(dir).isWritable()) {
            return dir;
        }
    }
    return QDir::tempPath();
}

std::optional<QByteArray> ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    return file.error() == QFileDevice::NoError ? std::optional(std::move(bytes)) : std::nullopt;
}

// Replaces the store with bytes in one rename. Readers (QSettings, in this
// process too) notice a changed file by its size and time of change: a file
// of the same size rewritten within the same tick of the file-system clock
// gets a later time, so that the change is not taken for the old file.
bool Publish(const QString& path, const QByteArray& bytes) {
    const QFileInfo before(path);
    const bool existed = before.exists();
    const qint64 oldSize = before.size();
    const QDateTime oldTime = before.lastModified();
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        return false;
    }
    const QFileInfo after(path);
    if (existed && after.size() == oldSize && after.lastModified() <= oldTime) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            file.setFileTime(oldTime.addMSecs(1), QFileDevice::FileModificationTime);
        }
    }
    return true;
}

// Makes one change to the store, under its lock. FALSE when the lock could
// not be had, the store could not be read or the new file could not be put
// in its place; the store is then as it was. A file that could not be parsed
// (FormatError) is still rewritten whole, so only an access error is a failure.
BOOL WriteStore(const CWinApp& app, const std::function<void(QSettings&)>& change) {
    const QString path = OpenStore(app)->fileName();
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString lockPath = path + QStringLiteral(".lock");
    QLockFile lock(lockPath);
    QTemporaryDir work(WorkRoot() + QStringLiteral("/solvaret-XXXXXX"));
    if (!work.isValid() || !TakeLock(lock, lockPath)) {
        return FALSE;
    }
    // The private copy needs neither an atomic rename nor a flush to the disk:
    // only the store itself, in Publish, does.
    const QString copy = work.filePath(QStringLiteral("store.ini"));
    if (QFileInfo::exists(path)) {
        const std::optional<QByteArray> stored = ReadAll(path);
        QFile target(copy);
        if (!QFileInfo(path).isWritable() || !stored || !target.open(QIODevice::WriteOnly) ||
            target.write(*stored) != stored->size() || !target.flush()) {
            return FALSE;
        }
    }
    {
        QSettings store(copy, QSettings::IniFormat);
        store.setAtomicSyncRequired(false);
        change(store);
        store.sync();
        if (store.status() == QSettings::AccessError) {
            return FALSE;
        }
    }
    if (!QFileInfo::exists(copy)) {
        return TRUE; // nothing was stored and nothing is: no file to make
    }
    const std::optional<QByteArray> bytes = ReadAll(copy);
    return bytes && Publish(path, *bytes) ? TRUE : FALSE;
}

QString RecentKey(UINT index) {
    return QString::fromLatin1(kRecentFileSection) + "/File" + QString::number(index + 1);
}
} // namespace

void CWinApp::SetRegistryKey(const char* lpszRegistryKey) {
    m_strRegistryKey = lpszRegistryKey != nullptr ? lpszRegistryKey : "";
    m_pszRegistryKey = m_strRegistryKey.c_str();
}

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU) {
    m_nMaxMRU = nMaxMRU;
}

UINT CWinApp::GetProfileInt(const char* lpszSection, const char* lpszEntry, int nDefault) {
    const auto store = OpenStore(*this);
    const std::optional<QString> text = ReadText(*store, KeyOf(lpszSection, lpszEntry));
    const std::optional<UINT> value = text ? afx::ParseUnsigned32(*text) : std::nullopt;
    return value.value_or(UINT(nDefault));
}

BOOL CWinApp::WriteProfileInt(const char* lpszSection, const char* lpszEntry, int nValue) {
    return WriteStore(*this, [&](QSettings& store) {
        store.setValue(KeyOf(lpszSection, lpszEntry), QString::number(UINT(nValue)));
    });
}

CString CWinApp::GetProfileString(const char* lpszSection, const char* lpszEntry,
                                  const char* lpszDefault) {
    const auto store = OpenStore(*this);
    const std::optional<QString> text = ReadText(*store, KeyOf(lpszSection, lpszEntry));
    return CString(text ? text->toStdString() : std::string(lpszDefault));
}

BOOL CWinApp::WriteProfileString(const char* lpszSection, const char* lpszEntry,
                                 const char* lpszValue) {
    return WriteStore(*this, [&](QSettings& store) {
        store.setValue(KeyOf(lpszSection, lpszEntry), QString::fromUtf8(lpszValue));
    });
}

std::vector<CString> CWinApp::GetRecentFileList() {
    std::vector<CString> files;
    const auto store = OpenStore(*this);
    for (UINT i = 0; i < m_nMaxMRU; ++i) {
        const std::optional<QString> path = ReadText(*store, RecentKey(i));
        if (path && !path->isEmpty()) {
            files.emplace_back(QFile::encodeName(*path).toStdString());
        }
    }
    return files;
}

void CWinApp::AddToRecentFileList(const char* lpszPathName) {
    if (m_nMaxMRU == 0 || lpszPathName == nullptr || *lpszPathName == '\0') {
        return;
    }
    std::vector<CString> files = GetRecentFileList();
    std::erase(files, CString(lpszPathName));
    files.insert(files.begin(), CString(lpszPathName));
    files.resize(std::min<std::size_t>(files.size(), m_nMaxMRU));
    WriteStore(*this, [&](QSettings& store) {
        store.remove(QString::fromLatin1(kRecentFileSection));
        for (std::size_t i = 0; i < files.size(); ++i) {
            store.setValue(RecentKey(UINT(i)), QFile::decodeName(files[i].c_str()));
        }
    });
}
