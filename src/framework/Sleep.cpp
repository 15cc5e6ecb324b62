#include "afxapp.h"

#include <chrono>
#include <thread>

namespace afx {
namespace {
void (*g_hookFn)(void*) = nullptr;
void* g_hookCtx = nullptr;

void RealSleep(DWORD ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
void (*g_sleepFn)(DWORD) = RealSleep;
} // namespace

BeforeSleepScope::BeforeSleepScope(void (*fn)(void*), void* ctx)
    : m_prevFn(g_hookFn), m_prevCtx(g_hookCtx) {
    g_hookFn = fn;
    g_hookCtx = ctx;
}

BeforeSleepScope::~BeforeSleepScope() {
    g_hookFn = m_prevFn;
    g_hookCtx = m_prevCtx;
}

void SetSleepFunction(void (*fn)(DWORD)) {
    g_sleepFn = fn != nullptr ? fn : RealSleep;
}
} // namespace afx

void Sleep(DWORD dwMilliseconds) {
    if (afx::g_hookFn != nullptr) {
        afx::g_hookFn(afx::g_hookCtx);
    }
    afx::g_sleepFn(dwMilliseconds);
}
