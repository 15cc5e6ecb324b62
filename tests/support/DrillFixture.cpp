#include "DrillFixture.h"

#include "drill/NoteTable.h"
#include "framework/afx_testing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScreen>
#include <QWidget>

namespace drill_test {

void DrillViewFixture::SetUp() {
    app.SetRegistryKey("Solvaret");
    for (NoteEntry* row = g_noteTable; row->label[0] != '\0'; ++row) {
        row->sound = 0;
    }
    // The document template creates the view through its run-time class.
    const CRuntimeClass* cls = RuntimeClassOf<CSolvaretView>();
    ASSERT_STREQ(cls->m_lpszClassName, "CSolvaretView");
    view = static_cast<CSolvaretView*>(cls->CreateObject());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(host.Create());
    ASSERT_TRUE(host.CreateChild(view));
    host.GetWidget()->resize(220, 220);
    view->GetWidget()->setGeometry(0, 0, 200, 200);
    host.ShowWindow(SW_SHOW);
    // Let the first paint of the new window pass.
    testing_support::Pump(30);
    modals.Clear();
}

void DrillViewFixture::TearDown() {
    afx::SetSleepFunction(nullptr);
    afx::FailNextGdiCreations(0, 0);
    host.DestroyWindow(); // destroys the view too, if it still lives
    view = nullptr;
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void DrillViewFixture::DestroyView() {
    ASSERT_NE(view, nullptr);
    view->DestroyWindow();
    view = nullptr;
}

void DrillViewFixture::Store(const char* key, UINT value) {
    ASSERT_TRUE(app.WriteProfileInt("Setting", key, int(value)));
}

void DrillViewFixture::RepaintNow() {
    view->InvalidateRect(nullptr, TRUE);
    view->UpdateWindow();
}

QImage DrillViewFixture::Surface() const {
    return view->GetPaintSurface()->copy();
}

QImage DrillViewFixture::Screen() const {
    QWidget* window = host.GetWidget();
    return window->screen()->grabWindow(window->winId()).toImage();
}

void DrillViewFixture::AnswerNextBox(std::function<void()> whileShown) {
    modals.Then([whileShown](QWidget* box) {
        whileShown();
        const auto buttons = box->findChildren<QAbstractButton*>();
        ASSERT_EQ(buttons.size(), 1) << "an OK-only box";
        buttons.front()->click();
    });
}

std::vector<std::string> BoxTexts(const testing_support::ModalDriver& modals) {
    std::vector<std::string> texts;
    for (const auto& box : modals.Boxes()) {
        texts.push_back(box.text.toStdString());
    }
    return texts;
}

} // namespace drill_test
