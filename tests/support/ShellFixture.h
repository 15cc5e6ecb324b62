// The program's shell as the tests run it: the real application object with
// the program's resources, its template, frame, document and drill view, the
// recording sound library, a private settings folder and a driver that
// answers modal windows.
#pragma once

#include "app/SolvaretApp.h"
#include "drill/SolvaretView.h"

#include "KbgmRecorder.h"
#include "TestSupport.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class QFileDialog;
class QMainWindow;

namespace shell_test {

class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

public:
    // Stores settings before the start (INI lines under [Setting]).
    void StoreSettings(const std::string& lines);
    // Runs InitInstance with these arguments after the program name.
    BOOL Start(const std::vector<std::string>& args = {});
    // Start() that must succeed, then waits until the window is active and
    // the first events have passed, and forgets the calls made so far.
    void StartAndSettle();

    CFrameWnd* Frame() const;
    QMainWindow* Window() const;
    CSolvaretView* View() const;
    CDocument* Doc() const;
    QString Caption() const;
    // Sends a command as the menu or an accelerator does, and lets it run.
    void Command(UINT id);
    // Names of the sound-library calls since the last reset.
    std::vector<std::string> SoundCalls() const { return kbgm_recorder::Names(); }
    // A file in the test's own folder.
    QString PathOf(const QString& name) const;

    testing_support::TempConfig config;
    QTemporaryDir files;
    std::unique_ptr<CSolvaretApp> app;
    std::unique_ptr<testing_support::ModalDriver> modals;

private:
    std::vector<std::string> m_args;
    std::vector<char*> m_argv;
};

// File dialogs, driven through their own widgets from a ModalDriver action.
QFileDialog* AsFileDialog(QWidget* modal);
// Types the path into the dialog's file-name box and presses its accept button.
void ChooseFile(QWidget* modal, const QString& path);
// Presses the dialog's cancel button.
void CancelFileDialog(QWidget* modal);

std::string ReadAll(const QString& path);
void WriteAll(const QString& path, const std::string& bytes);

} // namespace shell_test
