// The document: title, path, reading and writing through Serialize, and the
// Save command.
#include "afxapp.h"
#include "afxdoc.h"
#include "afxres.h"
#include "dialogs/FileDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString PathText(const std::string& path) {
    return QDir::toNativeSeparators(QFile::decodeName(path.c_str()));
}

void ReportFileError(const char8_t* message, const std::string& path) {
    const QString text = afx::FromResource(message).arg(PathText(path));
    afx::MessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

// Opens a regular file for reading. The open never waits (a FIFO without a
// writer would block it), and the type is checked on the open descriptor, so
// nothing can swap the file in between.
bool OpenForReading(const std::string& path, QFile& file) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    const int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags == -1 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

// Whether a save may go to path: nothing there yet, or a regular file (a
// symbolic link counts as what it points to). O_PATH opens no file, so a
// FIFO or device is looked at without being opened.
bool MayBeReplaced(const std::string& path) {
    const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT;
    }
    struct stat info {};
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return regular;
}

const char8_t* const kOpenFailed = u8"%1\nこのファイルを開けませんでした。";
const char8_t* const kSaveFailed = u8"%1\nこのファイルに保存できませんでした。";
const char8_t* const kSaveChanges = u8"%1 への変更を保存しますか?";

const AFX_MSGMAP_ENTRY kDocumentCommands[] = {
    ON_COMMAND<&CDocument::OnFileSave>(ID_FILE_SAVE),
};
} // namespace

const CRuntimeClass CDocument::runtimeClass{"CDocument", nullptr, &CObject::runtimeClass};

const AFX_MSGMAP CDocument::messageMap{&CCmdTarget::messageMap, kDocumentCommands};

CDocument::CDocument() = default;

CDocument::~CDocument() {
    if (m_pView != nullptr) {
        m_pView->m_pDocument = nullptr;
    }
}

void CDocument::SetTitle(const char* lpszTitle) {
    m_strTitle = lpszTitle != nullptr ? lpszTitle : "";
    if (CFrameWnd* frame = GetFrame()) {
        frame->OnUpdateFrameTitle(TRUE);
    }
}

void CDocument::SetPathName(const std::string& path, BOOL bAddToMRU) {
    m_strPathName = path;
    m_bPathWritten = FALSE;
    SetTitle(afx::ToCp932(QFileInfo(QFile::decodeName(path.c_str())).fileName()).c_str());
    if (bAddToMRU && AfxGetApp() != nullptr) {
        AfxGetApp()->AddToRecentFileList(path.c_str());
    }
}

BOOL CDocument::OnNewDocument() {
    DeleteContents();
    m_strPathName.clear();
    m_bPathWritten = FALSE;
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(const std::string& path) {
    return LoadFile(path);
}

BOOL CDocument::OnSaveDocument(const std::string& path) {
    return StoreFile(path);
}

BOOL CDocument::LoadFile(const std::string& path) {
    QFile file;
    if (!OpenForReading(path, file)) {
        ReportFileError(kOpenFailed, path);
        return FALSE;
    }
    DeleteContents();
    SetModifiedFlag(TRUE); // half-loaded until Serialize is through
    CArchive archive(CArchive::load);
    Serialize(archive);
    if (file.error() != QFileDevice::NoError) {
        ReportFileError(kOpenFailed, path);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::StoreFile(const std::string& path) {
    // A temporary file beside the target, renamed over it once every byte is
    // through: the old file stays whole until then.
    QSaveFile file(QFile::decodeName(path.c_str()));
    if (!MayBeReplaced(path) || !file.open(QIODevice::WriteOnly)) {
        ReportFileError(kSaveFailed, path);
        return FALSE;
    }
    CArchive archive(CArchive::store);
    Serialize(archive);
    if (!file.commit()) {
        ReportFileError(kSaveFailed, path);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::Serialize(CArchive&) {}

BOOL CDocument::SaveModified() {
    if (!IsModified()) {
        return TRUE;
    }
    const QString text = afx::FromResource(kSaveChanges).arg(afx::FromCp932(m_strTitle));
    switch (afx::MessageBox(text, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDYES:
        return DoFileSave();
    case IDNO:
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CDocument::DoFileSave() {
    return DoSave(m_bPathWritten ? m_strPathName : std::string());
}

BOOL CDocument::DoSave(const std::string& path, BOOL bReplace) {
    std::string target = path;
    if (target.empty()) {
        const QString directory =
            m_strPathName.empty()
                ? QDir::currentPath()
                : QFileInfo(QFile::decodeName(m_strPathName.c_str())).absolutePath();
        std::optional<std::string> chosen =
            afx::PromptSaveFileName(afx::FromCp932(m_strTitle), directory);
        if (!chosen) {
            return FALSE;
        }
        target = std::move(*chosen);
    }
    if (!OnSaveDocument(target)) {
        return FALSE;
    }
    if (bReplace) {
        SetPathName(target);
        m_bPathWritten = TRUE;
    }
    return TRUE;
}

void CDocument::AddView(CView* pView) {
    m_pView = pView;
    pView->m_pDocument = this;
}

void CDocument::RemoveView(CView* pView) {
    if (pView != nullptr && m_pView == pView) {
        m_pView = nullptr;
        pView->m_pDocument = nullptr;
    }
}

CFrameWnd* CDocument::GetFrame() const {
    return m_pView != nullptr ? dynamic_cast<CFrameWnd*>(m_pView->GetParent()) : nullptr;
}
