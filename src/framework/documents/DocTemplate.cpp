// The document template: makes the document, its frame and view from run-time
// classes and resource number nIDResource; the single-document template keeps
// one document and one frame and reuses them for New and Open.
#include "afxapp.h"
#include "afxdoc.h"
#include "afxres.h"

#include <QStringList>

namespace {
const char8_t* const kUntitled = u8"無題";
const char8_t* const kCreateFailed = u8"ドキュメントを作成できませんでした。";
} // namespace

CDocTemplate::CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass,
                           const CRuntimeClass* pFrameClass, const CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass),
      m_pViewClass(pViewClass) {}

CDocTemplate::~CDocTemplate() = default;

QString CDocTemplate::GetDocString(DocStringIndex index) const {
    const QStringList fields = afx::FromResource(afx::LoadString(m_nIDResource)).split('\n');
    return fields.value(int(index));
}

CDocument* CDocTemplate::CreateNewDocument() {
    CObject* object = m_pDocClass != nullptr ? m_pDocClass->CreateObject() : nullptr;
    auto* doc = dynamic_cast<CDocument*>(object);
    if (doc == nullptr) {
        delete object;
        return nullptr;
    }
    doc->m_pDocTemplate = this;
    return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc) {
    CObject* object = m_pFrameClass != nullptr ? m_pFrameClass->CreateObject() : nullptr;
    auto* frame = dynamic_cast<CFrameWnd*>(object);
    if (frame == nullptr) {
        delete object;
        return nullptr;
    }
    CCreateContext context;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewDocTemplate = this;
    if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) {
        return nullptr; // the frame has deleted itself
    }
    return frame;
}

void CDocTemplate::SetDefaultTitle(CDocument* pDoc) {
    QString title = GetDocString(docName);
    if (title.isEmpty()) {
        title = afx::FromResource(kUntitled);
    }
    pDoc->SetTitle(afx::ToCp932(title).c_str());
}

CSingleDocTemplate::~CSingleDocTemplate() {
    delete m_pOnlyDoc;
}

CDocument* CSingleDocTemplate::OpenDocumentFile(const char* lpszPathName, BOOL bMakeVisible) {
    const bool created = m_pOnlyDoc == nullptr;
    if (!created && !m_pOnlyDoc->SaveModified()) {
        return nullptr; // the user kept the document as it is
    }
    CDocument* doc = created ? CreateNewDocument() : m_pOnlyDoc;
    if (doc == nullptr) {
        afx::MessageBox(afx::FromResource(kCreateFailed));
        return nullptr;
    }
    CFrameWnd* frame = FrameFor(doc, created);
    if (frame == nullptr) {
        return nullptr;
    }
    m_pOnlyDoc = doc;

    const bool ready =
        lpszPathName == nullptr ? StartNewDocument(doc) : ReadDocument(doc, lpszPathName, created);
    if (!ready) {
        if (created) {
            frame->DestroyWindow();
            delete doc;
            m_pOnlyDoc = nullptr;
        }
        return nullptr;
    }
    CWinApp* app = AfxGetApp();
    if (created && app != nullptr && app->m_pMainWnd == nullptr) {
        app->m_pMainWnd = frame;
    }
    frame->InitialUpdateFrame(doc, bMakeVisible);
    return doc;
}

CFrameWnd* CSingleDocTemplate::FrameFor(CDocument* doc, bool created) {
    CFrameWnd* frame = created ? nullptr : doc->GetFrame();
    if (frame != nullptr) {
        return frame;
    }
    frame = CreateNewFrame(doc);
    if (frame == nullptr) {
        afx::MessageBox(afx::FromResource(kCreateFailed));
        if (created) {
            delete doc;
        }
    }
    return frame;
}

bool CSingleDocTemplate::StartNewDocument(CDocument* doc) {
    SetDefaultTitle(doc);
    return doc->OnNewDocument();
}

bool CSingleDocTemplate::ReadDocument(CDocument* doc, const char* lpszPathName, bool created) {
    const BOOL wasModified = doc->IsModified();
    doc->SetModifiedFlag(FALSE);
    if (!doc->OnOpenDocument(lpszPathName)) {
        // A document that was open before stays as it was if the read left it
        // untouched; one the read half-filled starts afresh.
        if (!created) {
            if (!doc->IsModified()) {
                doc->SetModifiedFlag(wasModified);
            } else {
                StartNewDocument(doc);
            }
        }
        return false;
    }
    doc->SetPathName(lpszPathName);
    return true;
}
