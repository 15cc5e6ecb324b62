// The document: always titled "読む"; it stores and loads nothing.
#pragma once

#include "framework/afxwin.h"

class CSolvaretDoc : public CDocument {
public:
    static const CRuntimeClass runtimeClass;
    const CRuntimeClass* GetRuntimeClass() const override { return &runtimeClass; }
    CSolvaretDoc();
    ~CSolvaretDoc() override;

    void Serialize(CArchive& ar) override;
    // Ignores the title it is given.
    void SetTitle(const char* lpszTitle) override;
    BOOL OnNewDocument() override;

    static const AFX_MSGMAP messageMap;
    const AFX_MSGMAP* GetMessageMap() const override { return &messageMap; }
};
