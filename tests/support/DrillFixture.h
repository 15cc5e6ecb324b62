// The drill view as the tests run it: created by its run-time class name in a
// host window of the test's own, with an application object whose profile
// lives in a private settings folder and a driver that answers message boxes.
// DrillViewFixture runs it over whichever sound library the test links;
// DrillFixture over the recording stand-in, whose record starts empty.
#pragma once

#include "drill/SolvaretView.h"

#include "HostWnd.h"
#include "KbgmRecorder.h"
#include "TestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace drill_test {

using testing_support::HostWnd;

class DrillViewFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

public:
    // The view's first activation, as the framework makes it.
    void Activate() { view->OnActivateView(TRUE, view, nullptr); }
    // Destroys the view's window (the view deletes itself).
    void DestroyView();
    // Stores a setting as the Options dialog would.
    void Store(const char* key, UINT value);
    // Asks for a repaint with the background erased and runs it now.
    void RepaintNow();
    // A copy of what the view has drawn (its paint surface).
    QImage Surface() const;
    // What the window system shows of the host window (and so of the view).
    QImage Screen() const;
    // Answers the next message box with its button, after whileShown has run.
    void AnswerNextBox(std::function<void()> whileShown);

    testing_support::TempConfig config;
    CWinApp app{"Solvaret"};
    testing_support::ModalDriver modals;
    HostWnd host;
    CSolvaretView* view = nullptr;
};

class DrillFixture : public DrillViewFixture {
protected:
    void SetUp() override;
    void TearDown() override;
};

// The texts of the message boxes seen so far.
std::vector<std::string> BoxTexts(const testing_support::ModalDriver& modals);

} // namespace drill_test
