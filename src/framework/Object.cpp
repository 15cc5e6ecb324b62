/*
 * Provides run-time class information and command dispatch. Class descriptors enter themselves in
 * a registry when constructed and can then be found by name or followed to their bases. Commands
 * are looked up in message maps chained the same way, from derived to base.
 */
#include "afxobject.h"

#include <cstring>
#include <vector>

namespace {
// The list is created on first use, since descriptors in other source files may register during
// static initialization, in no fixed order between files.
std::vector<const CRuntimeClass*>& Registry() {
    static std::vector<const CRuntimeClass*> classes;
    return classes;
}

const AFX_MSGMAP_ENTRY* FindEntry(const AFX_MSGMAP* map, UINT nID) {
    // The derived map is searched first, so its entry hides a base entry with the same ID.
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
    : m_lpszClassName(name), m_pfnCreateObject(create), m_pBaseClass(base) {
    Registry().push_back(this);
}

// A class counts as derived from itself.
bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
    for (const CRuntimeClass* cls = this; cls != nullptr; cls = cls->m_pBaseClass) {
        if (cls == base) {
            return true;
        }
    }
    return false;
}

const CRuntimeClass* CRuntimeClass::FromName(const char* name) {
    for (const CRuntimeClass* cls : Registry()) {
        if (std::strcmp(cls->m_lpszClassName, name) == 0) {
            return cls;
        }
    }
    return nullptr;
}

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
