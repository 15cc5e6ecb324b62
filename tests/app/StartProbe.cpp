// The program's start-up as a process of its own, for the tests of its exit
// status: the real application object over the recording sound library, with
// a driver that answers (and prints) message boxes. With PROBE_CLOSE set, the
// main window is closed, as by its close box, once the message loop runs.
#include "app/SolvaretApp.h"
#include "res/Resources.h"

#include "TestSupport.h"

#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <memory>

namespace {
class ProbeApp : public CSolvaretApp {
public:
    BOOL InitInstance() override {
        m_modals = std::make_unique<testing_support::ModalDriver>();
        const BOOL started = CSolvaretApp::InitInstance();
        for (const testing_support::SeenBox& box : m_modals->Boxes()) {
            std::printf("box: %s | %s\n", box.title.toUtf8().constData(),
                        box.text.toUtf8().constData());
        }
        if (started && qEnvironmentVariableIsSet("PROBE_CLOSE")) {
            QTimer::singleShot(100, m_pMainWnd->GetWidget(),
                               [this] { m_pMainWnd->GetWidget()->close(); });
        }
        return started;
    }
    int ExitInstance() override {
        m_modals.reset();
        return CSolvaretApp::ExitInstance();
    }

private:
    std::unique_ptr<testing_support::ModalDriver> m_modals;
};

ProbeApp theApp;
} // namespace

int main(int argc, char** argv) {
    return AfxWinMain(argc, argv, SolvaretResources());
}
