// A top-level window of the test's own that hosts views and other child
// windows, for tests that link the framework.
#pragma once

#include "framework/afxwin.h"

namespace testing_support {

class HostWnd : public CWnd {
public:
    BOOL Create() { return CreateWnd(nullptr, WS_OVERLAPPEDWINDOW, nullptr); }
    // Creates the window of child (a view, say) inside this one.
    BOOL CreateChild(CWnd* child) {
        // Window creation belongs to the framework's window classes: reach it as one.
        BOOL (CWnd::*create)(CWnd*, DWORD, CCreateContext*) = &HostWnd::CreateWnd;
        return (child->*create)(this, WS_CHILD | WS_VISIBLE, nullptr);
    }
};

} // namespace testing_support
