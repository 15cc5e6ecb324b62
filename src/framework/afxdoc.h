// Documents, their archives and the single-document template.
#pragma once

#include "afxwnd.h"

#include <string>

class QString;

// Tells Serialize whether the document is being stored or loaded.
class CArchive {
public:
    enum Mode { store = 0, load = 1 };
    explicit CArchive(Mode mode) : m_mode(mode) {}
    BOOL IsStoring() const { return m_mode == store; }

private:
    Mode m_mode;
};

class CDocument : public CCmdTarget {
public:
    static const CRuntimeClass runtimeClass;
    const CRuntimeClass* GetRuntimeClass() const override { return &runtimeClass; }
    CDocument();
    ~CDocument() override;

    // Stores the title and refreshes the caption of the document's frame.
    virtual void SetTitle(const char* lpszTitle); // code page 932
    const CString& GetTitle() const { return m_strTitle; }
    // File-system path (UTF-8), empty while untitled. Names the document
    // after the file and puts the path on the recent-file list.
    virtual void SetPathName(const std::string& path, BOOL bAddToMRU = TRUE);
    const std::string& GetPathName() const { return m_strPathName; }

    virtual BOOL OnNewDocument();
    // Read the document from the file (Serialize) and write it to the file.
    // A file that cannot be opened or created, or a path that is no regular
    // file (a FIFO, device, socket or folder), is reported with the
    // framework's message and gives FALSE, the document left as it was.
    // Writing goes to a new file that replaces the old one only once it is
    // complete, so a failed save leaves the old file whole.
    virtual BOOL OnOpenDocument(const std::string& path);
    virtual BOOL OnSaveDocument(const std::string& path);
    virtual void DeleteContents() {}
    virtual void Serialize(CArchive& ar);
    virtual BOOL IsModified() const { return m_bModified; }
    virtual void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }
    virtual BOOL SaveModified(); // TRUE: go on (never asks while unmodified)

    // Save: writes again to a path that an earlier Save wrote; otherwise
    // (untitled, or a path from Open, whose file the document may not hold
    // all of) asks for a name first, as Save As does.
    virtual BOOL DoFileSave();
    // path empty: asks for a name (proposing the title, asking before it
    // replaces a file) and saves there. bReplace: the document takes the path.
    virtual BOOL DoSave(const std::string& path, BOOL bReplace = TRUE);
    void OnFileSave() { DoFileSave(); }

    void AddView(CView* pView);
    void RemoveView(CView* pView);
    // The frame that holds the document's view, or nullptr.
    CFrameWnd* GetFrame() const;
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

    static const AFX_MSGMAP messageMap;
    const AFX_MSGMAP* GetMessageMap() const override { return &messageMap; }

protected:
    friend class CDocTemplate;
    friend class CSingleDocTemplate;
    BOOL LoadFile(const std::string& path);
    BOOL StoreFile(const std::string& path);
    CString m_strTitle;
    std::string m_strPathName;
    BOOL m_bPathWritten = FALSE; // m_strPathName names a file that Save wrote
    BOOL m_bModified = FALSE;
    CDocTemplate* m_pDocTemplate = nullptr;
    CView* m_pView = nullptr;
};

class CDocTemplate : public CCmdTarget {
public:
    enum DocStringIndex {
        windowTitle,
        docName,
        fileNewName,
        filterName,
        filterExt,
        regFileTypeId,
        regFileTypeName
    };
    CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                 const CRuntimeClass* pViewClass);
    ~CDocTemplate() override;
    // One field of the document string (resource nIDResource), UTF-8.
    QString GetDocString(DocStringIndex index) const;
    virtual CDocument* OpenDocumentFile(const char* lpszPathName, BOOL bMakeVisible = TRUE) = 0;

protected:
    CDocument* CreateNewDocument();
    // nullptr when the frame could not be created (it is gone then).
    CFrameWnd* CreateNewFrame(CDocument* pDoc);
    // Names a new document: the document-name field, or "無題" when empty.
    void SetDefaultTitle(CDocument* pDoc);
    UINT m_nIDResource;
    const CRuntimeClass* m_pDocClass;
    const CRuntimeClass* m_pFrameClass;
    const CRuntimeClass* m_pViewClass;
};

class CSingleDocTemplate : public CDocTemplate {
public:
    using CDocTemplate::CDocTemplate;
    ~CSingleDocTemplate() override;
    // nullptr: New. Creates document and frame the first time, reuses them later.
    CDocument* OpenDocumentFile(const char* lpszPathName, BOOL bMakeVisible = TRUE) override;
    CDocument* GetDocument() const { return m_pOnlyDoc; }

private:
    // The frame that shows doc: its own, or a new one. Without one it says so,
    // and deletes doc if doc was just created.
    CFrameWnd* FrameFor(CDocument* doc, bool created);
    // New: the default title, then the document's OnNewDocument.
    bool StartNewDocument(CDocument* doc);
    // Open: reads lpszPathName into doc and takes it as doc's path.
    bool ReadDocument(CDocument* doc, const char* lpszPathName, bool created);
    CDocument* m_pOnlyDoc = nullptr;
};
