// Test entry points of the framework: what a window keeps to itself, and replacements for what
// the program would block on or allocate. Not part of the program's headers (afx*.h); only
// tests include this one.
#pragma once

#include "afxtypes.h"

#include <functional>

class CWnd;

namespace afx {
// The running period of wnd's timer nIDEvent in milliseconds (after clamping), or 0 if none.
UINT GetTimerPeriod(const CWnd& wnd, UINT_PTR nIDEvent);
// Makes the next pen or brush creations fail (count of failures).
void FailNextGdiCreations(int pens, int brushes);
// Replaces Sleep's blocking itself (an empty function restores the real one).
void SetSleepFunction(std::function<void(DWORD)> sleep);
} // namespace afx
