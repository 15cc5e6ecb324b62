// Documents, their archives and the single-document template.
#pragma once

#include "afxwnd.h"

#include <cstdio>
#include <string>

class QString;

// Serialization stream over an open file.
class CArchive {
public:
    enum Mode { store = 0, load = 1 };
    CArchive(std::FILE* file, Mode mode) : m_file(file), m_mode(mode) {}
    BOOL IsStoring() const { return m_mode == store; }
    BOOL IsLoading() const { return m_mode == load; }
    std::FILE* GetFile() const { return m_file; }

private:
    std::FILE* m_file;
    Mode m_mode;
};

class CDocument : public CCmdTarget {
public:
    static const CRuntimeClass runtimeClass;
    const CRuntimeClass* GetRuntimeClass() const override { return &runtimeClass; }
    CDocument();
    ~CDocument() override;

    virtual void SetTitle(const char* lpszTitle); // code page 932
    const CString& GetTitle() const { return m_strTitle; }
    // File-system path (UTF-8), empty while untitled.
    virtual void SetPathName(const std::string& path, BOOL bAddToMRU = TRUE);
    const std::string& GetPathName() const { return m_strPathName; }

    virtual BOOL OnNewDocument();
    virtual BOOL OnOpenDocument(const std::string& path);
    virtual BOOL OnSaveDocument(const std::string& path);
    virtual void DeleteContents() {}
    virtual void Serialize(CArchive& ar);
    virtual BOOL IsModified() const { return m_bModified; }
    virtual void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }
    virtual BOOL SaveModified(); // TRUE: go on (never asks while unmodified)

    // Save: the known path, or Save As for an untitled document.
    virtual BOOL DoFileSave();
    // Save As: asks for a name (proposing the title) and saves there.
    virtual BOOL DoSave(const std::string& path, BOOL bReplace = TRUE);
    void OnFileSave() { DoFileSave(); }

    void AddView(CView* pView);
    CView* GetFirstView() const { return m_pView; }
    void UpdateAllViews(CView* pSender, long lHint = 0, CObject* pHint = nullptr);
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

    static const AFX_MSGMAP messageMap;
    const AFX_MSGMAP* GetMessageMap() const override { return &messageMap; }

protected:
    friend class CDocTemplate;
    friend class CSingleDocTemplate;
    CString m_strTitle;
    std::string m_strPathName;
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
    CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass,
                 const CRuntimeClass* pFrameClass, const CRuntimeClass* pViewClass);
    ~CDocTemplate() override;
    // One field of the document string (resource nIDResource), UTF-8.
    QString GetDocString(DocStringIndex index) const;
    virtual CDocument* OpenDocumentFile(const char* lpszPathName, BOOL bMakeVisible = TRUE) = 0;
    UINT GetResourceId() const { return m_nIDResource; }

protected:
    CDocument* CreateNewDocument();
    CFrameWnd* CreateNewFrame(CDocument* pDoc);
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
    CDocument* m_pOnlyDoc = nullptr;
};
