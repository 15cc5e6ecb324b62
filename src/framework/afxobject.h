// Run-time classes (dynamic creation by class name) and command targets with
// their per-class command tables ("message maps").
#pragma once

#include "afxtypes.h"

#include <span>

class CObject;

// One per dynamically creatable class: its name, a factory and its base.
struct CRuntimeClass {
    const char* m_lpszClassName;
    CObject* (*m_pfnCreateObject)();
    const CRuntimeClass* m_pBaseClass;

    CRuntimeClass(const char* name, CObject* (*create)(), const CRuntimeClass* base);
    CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
};

class CObject {
public:
    virtual ~CObject() = default;
    static const CRuntimeClass runtimeClass;
    virtual const CRuntimeClass* GetRuntimeClass() const { return &runtimeClass; }
};

// The run-time class of T; T declares `static const CRuntimeClass runtimeClass`.
template <class T> const CRuntimeClass* RuntimeClassOf() {
    return &T::runtimeClass;
}

// Factory for CRuntimeClass of a default-constructible class.
template <class T> CObject* AfxCreateObject() {
    return new T;
}

class CCmdTarget;

// One command-table entry: a command id and the member that handles it.
struct AFX_MSGMAP_ENTRY {
    UINT nID;
    void (*pfn)(CCmdTarget&);
};

// A class's command table, chained to its base class's table.
struct AFX_MSGMAP {
    const AFX_MSGMAP* pBaseMap;
    std::span<const AFX_MSGMAP_ENTRY> entries;
};

namespace afx::detail {
template <class T> struct MemberClass;
template <class C> struct MemberClass<void (C::*)()> { using type = C; };
} // namespace afx::detail

// Command entry for a member `void T::Handler()`: ON_COMMAND<&T::Handler>(id).
template <auto Handler> constexpr AFX_MSGMAP_ENTRY ON_COMMAND(UINT id) {
    using T = typename afx::detail::MemberClass<decltype(Handler)>::type;
    return {id, [](CCmdTarget& target) { (static_cast<T&>(target).*Handler)(); }};
}

class CCmdTarget : public CObject {
public:
    // Runs the handler for nID in this object's command table chain.
    // Returns TRUE when one was found. Routing classes extend this.
    virtual BOOL OnCmdMsg(UINT nID);
    // TRUE when this object's tables hold a handler for nID (for enabling menus).
    BOOL HasCommandHandler(UINT nID) const;

    static const AFX_MSGMAP messageMap;
    virtual const AFX_MSGMAP* GetMessageMap() const { return &messageMap; }

protected:
    // Only this object's own tables, without routing.
    BOOL DispatchCommand(UINT nID);
};
