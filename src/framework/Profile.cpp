// The application's profile: a per-user settings store in QSettings' INI file
// (organization = registry key, application = application name), so on Linux
// $XDG_CONFIG_HOME/<key>/<app>.ini. Every call opens the file anew: a value
// written by another running copy is seen by the next read, and QSettings'
// lock file keeps two copies that write at once from corrupting it.
#include "Numbers.h"
#include "afxapp.h"

#include <QFile>
#include <QSettings>

#include <algorithm>
#include <memory>
#include <optional>

namespace {
const char* const kRecentFileSection = "Recent File List";

// A fresh view of the store; atomic sync so that a failed write never leaves
// a truncated file behind.
std::unique_ptr<QSettings> OpenStore(const CWinApp& app) {
    const QString organization =
        app.m_pszRegistryKey != nullptr ? afx::FromCp932(app.m_pszRegistryKey) : QString();
    auto store = std::make_unique<QSettings>(
        QSettings::IniFormat, QSettings::UserScope, organization,
        afx::FromCp932(app.m_pszAppName != nullptr ? app.m_pszAppName : ""));
    store->setAtomicSyncRequired(true);
    return store;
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

// Writes the store out. A file that could not be parsed when it was read
// (FormatError) is still rewritten whole, so only an access error is a failure.
BOOL Commit(QSettings& store) {
    store.sync();
    return store.status() != QSettings::AccessError ? TRUE : FALSE;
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
    const auto store = OpenStore(*this);
    store->setValue(KeyOf(lpszSection, lpszEntry), QString::number(UINT(nValue)));
    return Commit(*store);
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
    const auto store = OpenStore(*this);
    store->remove(QString::fromLatin1(kRecentFileSection));
    for (std::size_t i = 0; i < files.size(); ++i) {
        store->setValue(RecentKey(UINT(i)), QFile::decodeName(files[i].c_str()));
    }
    Commit(*store);
}
