// The real application object over the recording sound library, as a process of its own, for
// the tests of the signals that end it. PROBE_MODAL names what is open when the signal comes:
// "none", "options" (the Options dialog), "warning" (the dialog's interval warning over it),
// "about", "save" (the Save file dialog) or "three" (the "3" box of a play that failed, during
// start-up). The probe prints "ready" once that is open, and after the program has ended the
// calls the sound library got: "frees N closes N last NAME".
#include "app/SolvaretApp.h"
#include "res/Resources.h"
#include "res/resource.h"

#include "KbgmRecorder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <string>

namespace {
std::string Modal() {
    return qEnvironmentVariable("PROBE_MODAL", "none").toStdString();
}

void Ready() {
    std::printf("ready\n");
    std::fflush(stdout);
}

class ProbeApp : public CSolvaretApp {
public:
    BOOL InitInstance() override {
        if (Modal() == "three") {
            kbgm_recorder::SetResult("KBGMPlay", 1);
        }
        // Looks for what must be open, from the first loop that runs (the "3" box's in start-up).
        auto* poll = new QTimer(QCoreApplication::instance());
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll] { Poll(poll); });
        poll->start(20);
        return CSolvaretApp::InitInstance();
    }

private:
    void Poll(QTimer* poll) {
        QWidget* modal = QApplication::activeModalWidget();
        const std::string want = Modal();
        if (modal == nullptr && !m_asked && want != "none" && want != "three" && m_pMainWnd) {
            m_asked = true;
            const UINT command = want == "about"  ? ID_APP_ABOUT
                                 : want == "save" ? ID_FILE_SAVE
                                                  : ID_OPTIONS;
            // From a call of its own: a timer is not called again while its call runs.
            QTimer::singleShot(
                0, [this, command] { static_cast<CFrameWnd*>(m_pMainWnd)->OnCmdMsg(command); });
            return;
        }
        if (want == "warning" && modal != nullptr && !m_typed &&
            qobject_cast<QMessageBox*>(modal) == nullptr) {
            m_typed = true; // an interval the dialog's OK refuses
            modal->findChild<QLineEdit*>(QString::number(IDC_INTERVAL))->setText("50");
            QTimer::singleShot(0, modal, [modal] {
                for (QAbstractButton* button : modal->findChildren<QAbstractButton*>()) {
                    if (button->text() == "OK") {
                        button->click();
                    }
                }
            });
            return;
        }
        const bool open = want == "none" ? m_pMainWnd != nullptr && modal == nullptr
                          : want == "warning" || want == "three"
                              ? qobject_cast<QMessageBox*>(modal) != nullptr
                              : modal != nullptr;
        if (open) {
            poll->stop();
            Ready();
        }
    }
    bool m_asked = false;
    bool m_typed = false;
};

ProbeApp theApp;
} // namespace

int main(int argc, char** argv) {
    const int status = AfxWinMain(argc, argv, SolvaretResources());
    int frees = 0, closes = 0;
    std::string last;
    for (const kbgm_recorder::Call& call : kbgm_recorder::Calls()) {
        frees += call.name == "KBGMFree";
        closes += call.name == "KBGMClose";
        last = call.name;
    }
    std::printf("frees %d closes %d last %s\n", frees, closes, last.c_str());
    return status;
}
