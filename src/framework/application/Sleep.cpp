#include "afx_testing.h"
#include "afxapp.h"

#include <chrono>
#include <thread>
#include <utility>

namespace afx {
namespace {
// Run by Sleep before it blocks; set by the innermost BeforeSleepScope.
std::function<void()>& BeforeSleepHook() {
    static std::function<void()> hook;
    return hook;
}

// What Sleep blocks with; a test may replace it.
std::function<void(DWORD)>& SleepFunction() {
    static std::function<void(DWORD)> sleep;
    return sleep;
}
} // namespace

BeforeSleepScope::BeforeSleepScope(std::function<void()> hook)
    : m_prev(std::exchange(BeforeSleepHook(), std::move(hook))) {}

BeforeSleepScope::~BeforeSleepScope() {
    BeforeSleepHook() = std::move(m_prev);
}

void SetSleepFunction(std::function<void(DWORD)> sleep) {
    SleepFunction() = std::move(sleep);
}
} // namespace afx

void Sleep(DWORD dwMilliseconds) {
    if (const auto& hook = afx::BeforeSleepHook()) {
        hook();
    }
    if (const auto& sleep = afx::SleepFunction()) {
        sleep(dwMilliseconds);
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
    }
}
