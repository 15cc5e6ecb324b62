// The document: title, path, reading and writing through Serialize, and the
// Save command.
#include "FileDialogs.h"
#include "afxapp.h"
#include "afxdoc.h"
#include "afxres.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {
// The path goes from raw file-name bytes to text through decodeName, for display only; fopen keeps
// getting the original bytes.
QString PathText(const std::string& path) {
    return QDir::toNativeSeparators(QFile::decodeName(path.c_str()));
}

void ReportFileError(const char8_t* message, const std::string& path) {
    const QString text = afx::FromResource(message).arg(PathText(path));
    afx::MessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

// Opens a file for reading or writing; a folder is no file to read.
std::FILE* OpenFile(const std::string& path, const char* mode) {
    // Mode "wb" empties an existing file right here, before Serialize has written a byte.
    std::FILE* file = std::fopen(path.c_str(), mode);
    struct stat info {};
    // On Linux fopen opens a folder in "rb" without complaint and only a later read fails, so the
    // open handle itself is asked what it is.
    if (file != nullptr && (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode))) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

// Finishes a file that Serialize has used: TRUE when every byte got through.
BOOL CloseFile(std::FILE* file) {
    // Flushing first makes buffered bytes reach the file, so that a full disk shows up in the
    // result. The error state must be read before fclose, after which the stream may no longer be
    // touched.
    const bool ok = std::fflush(file) == 0 && !std::ferror(file);
    // fclose stands before ok in the condition so that the file is closed even when the flush
    // already failed.
    return std::fclose(file) == 0 && ok;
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

// The view is not deleted here; it only loses its pointer to the document, which would otherwise
// dangle.
CDocument::~CDocument() {
    if (m_pView != nullptr) {
        m_pView->m_pDocument = nullptr;
    }
}

// The title is held as code page 932 bytes, null counting as empty. Without a view in a frame it
// is just stored.
void CDocument::SetTitle(const char* lpszTitle) {
    m_strTitle = lpszTitle != nullptr ? lpszTitle : "";
    if (CFrameWnd* frame = GetFrame()) {
        frame->OnUpdateFrameTitle(TRUE);
    }
}

void CDocument::SetPathName(const std::string& path, BOOL bAddToMRU) {
    m_strPathName = path;
    // A path that was merely set is not yet a target for Save: until DoSave has written to it,
    // DoFileSave passes an empty path and the user is asked for a name.
    m_bPathWritten = FALSE;
    // The title is the bare file name: "/home/u/a.txt" gives "a.txt".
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
    return SerializeFile(path, CArchive::load);
}

BOOL CDocument::OnSaveDocument(const std::string& path) {
    return SerializeFile(path, CArchive::store);
}

// Common path of opening and saving. If the file can't be opened, the document stays as it was; if
// a load fails later, the old contents are already gone and the modified flag stays set. Serialize
// returns nothing, so success is judged by the stream's state in CloseFile.
BOOL CDocument::SerializeFile(const std::string& path, CArchive::Mode mode) {
    const bool loading = mode == CArchive::load;
    const char8_t* const failure = loading ? kOpenFailed : kSaveFailed;
    std::FILE* file = OpenFile(path, loading ? "rb" : "wb");
    if (file == nullptr) {
        ReportFileError(failure, path);
        return FALSE;
    }
    if (loading) {
        DeleteContents();
        SetModifiedFlag(TRUE); // half-loaded until Serialize is through
    }
    CArchive archive(file, mode);
    Serialize(archive);
    if (!CloseFile(file)) {
        ReportFileError(failure, path);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::Serialize(CArchive&) {}

// TRUE tells the caller it may go on: nothing was changed, the save succeeded, or the user
// answered No, which leaves the modified flag set. Cancel gives FALSE, and so does a save that
// failed or whose file dialog was cancelled.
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

// An empty path means asking for one, starting in the folder of the current path or, without one,
// in the working directory. With bReplace FALSE the file is written but path and title stay.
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
    // SerializeFile has already reported a failure to the user, so this only passes it on, with
    // the path unchanged.
    if (!OnSaveDocument(target)) {
        return FALSE;
    }
    if (bReplace) {
        SetPathName(target);
        // Must follow SetPathName, which clears this flag.
        m_bPathWritten = TRUE;
    }
    return TRUE;
}

// The document keeps one view pointer, and both directions are set together; pView must not be
// null.
void CDocument::AddView(CView* pView) {
    m_pView = pView;
    pView->m_pDocument = this;
}

// A view that is not the attached one is ignored, so its own document pointer stays untouched.
void CDocument::RemoveView(CView* pView) {
    if (pView != nullptr && m_pView == pView) {
        m_pView = nullptr;
        pView->m_pDocument = nullptr;
    }
}

// Null without a view, or when the view's parent is missing or no frame window; callers have to
// check.
CFrameWnd* CDocument::GetFrame() const {
    return m_pView != nullptr ? dynamic_cast<CFrameWnd*>(m_pView->GetParent()) : nullptr;
}
