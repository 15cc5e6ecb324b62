// Signals that end a desktop program (the session logs out, Ctrl+C in a
// terminal, the terminal closes) end this one through its normal shutdown.
#pragma once

#include <csignal>
#include <memory>

class QSocketNotifier;

namespace afx {

// While it lives, SIGTERM, SIGINT and SIGHUP do not kill the program: the
// handler only writes a byte to a pipe, and the message loop (or any modal
// loop) that reads it calls CWinApp::EndSession. A signal that was ignored
// when the program started (nohup) stays ignored.
class SignalShutdown {
public:
    SignalShutdown();
    ~SignalShutdown();
    SignalShutdown(const SignalShutdown&) = delete;
    SignalShutdown& operator=(const SignalShutdown&) = delete;

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
    struct sigaction m_previous[3]{};
    bool m_installed[3]{};
};

} // namespace afx
