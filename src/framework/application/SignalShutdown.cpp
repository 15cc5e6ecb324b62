#include "SignalShutdown.h"

#include "afxapp.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace afx {
namespace {
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
int g_pipe[2] = {-1, -1};
struct sigaction g_fileSizePrevious {};
bool g_fileSizeIgnored = false;

void OnSignal(int) {
    const int saved = errno;
    const char byte = 1;
    (void)!::write(g_pipe[1], &byte, 1);
    errno = saved;
}

void ReadSignals() {
    char bytes[64];
    while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
    }
    if (CWinApp* app = AfxGetApp()) {
        app->EndSession();
    }
}
} // namespace

SignalShutdown::SignalShutdown() {
    // A write beyond the file-size limit (ulimit -f: the sound server's shared memory, a
    // growing file) fails with EFBIG and is reported where it is made, as a write to a full
    // disk is on Windows, instead of killing the program.
    if (!g_fileSizeIgnored) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        g_fileSizeIgnored = sigaction(SIGXFSZ, &ignore, &g_fileSizePrevious) == 0;
    }
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        return; // the signals keep their default action
    }
    m_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, &ReadSignals);
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction current {};
        if (sigaction(kSignals[i], nullptr, &current) != 0 || current.sa_handler == SIG_IGN) {
            continue;
        }
        m_installed[i] = sigaction(kSignals[i], &action, &m_previous[i]) == 0;
    }
}

SignalShutdown::~SignalShutdown() {
    if (g_fileSizeIgnored) {
        sigaction(SIGXFSZ, &g_fileSizePrevious, nullptr);
        g_fileSizeIgnored = false;
    }
    if (!m_notifier) {
        return;
    }
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        if (m_installed[i]) {
            sigaction(kSignals[i], &m_previous[i], nullptr);
        }
    }
    m_notifier.reset();
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

} // namespace afx
