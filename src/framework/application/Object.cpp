#include "afxobject.h"

namespace {
const AFX_MSGMAP_ENTRY* FindEntry(const AFX_MSGMAP* map, UINT nID) {
    for (; map != nullptr; map = map->pBaseMap) {
        for (const AFX_MSGMAP_ENTRY& entry : map->entries) {
            if (entry.nID == nID) {
                return &entry;
            }
        }
    }
    return nullptr;
}
} // namespace

CRuntimeClass::CRuntimeClass(const char* name, CObject* (*create)(), const CRuntimeClass* base)
    : m_lpszClassName(name), m_pfnCreateObject(create), m_pBaseClass(base) {}

const CRuntimeClass CObject::runtimeClass{"CObject", nullptr, nullptr};

const AFX_MSGMAP CCmdTarget::messageMap{nullptr, {}};

BOOL CCmdTarget::DispatchCommand(UINT nID) {
    const AFX_MSGMAP_ENTRY* entry = FindEntry(GetMessageMap(), nID);
    if (entry == nullptr) {
        return FALSE;
    }
    entry->pfn(*this);
    return TRUE;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID) {
    return DispatchCommand(nID);
}

BOOL CCmdTarget::HasCommandHandler(UINT nID) const {
    return FindEntry(GetMessageMap(), nID) != nullptr;
}
