#include "app/SolvaretDoc.h"

const CRuntimeClass CSolvaretDoc::runtimeClass{"CSolvaretDoc", &AfxCreateObject<CSolvaretDoc>,
                                               &CDocument::runtimeClass};

// No commands of its own; Save reaches it through CDocument's table.
const AFX_MSGMAP CSolvaretDoc::messageMap{&CDocument::messageMap, {}};

CSolvaretDoc::CSolvaretDoc() = default;
CSolvaretDoc::~CSolvaretDoc() = default;

void CSolvaretDoc::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // nothing to store
    } else {
        // nothing to load
    }
}

void CSolvaretDoc::SetTitle(const char*) {
    CDocument::SetTitle("読む");
}

BOOL CSolvaretDoc::OnNewDocument() {
    if (!CDocument::OnNewDocument()) {
        return FALSE;
    }
    return TRUE;
}
