// The framework's message boxes: where they open, and in which face.
#include "Messages.h"
#include "ShellFixture.h"

#include <QAbstractButton>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QRawFont>
#include <QScreen>
#include <QTextLayout>

#include <set>

namespace shell_test {
namespace {

struct BoxSeen {
    QRect frame;
    QString family;
    std::set<QString> faces; // the faces that draw the text
};

// Records the next box and answers it.
void Watch(testing_support::ModalDriver& modals, BoxSeen& seen) {
    modals.Then([&seen](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        seen.frame = box->frameGeometry();
        QLabel* label = box->findChild<QLabel*>("qt_msgbox_label");
        ASSERT_NE(label, nullptr);
        seen.family = QFontInfo(label->font()).family();
        QTextLayout layout(label->text(), label->font());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        for (const QGlyphRun& run : layout.glyphRuns()) {
            seen.faces.insert(run.rawFont().familyName());
        }
        box->buttons().front()->click();
    });
}

TEST_F(ShellFixture, MessageBoxOpensCentredOverTheMainWindowInTheDialogsFace) {
    StoreSettings("Interval=100000\n");
    StartAndSettle();
    Window()->move(400, 300);
    testing_support::Pump(30);
    BoxSeen seen;
    Watch(*modals, seen);
    AfxMessageBox(afx::ToCp932(options_testing::kIntervalMessage).c_str(), MB_ICONEXCLAMATION);
    ASSERT_EQ(modals->Boxes().size(), 1u);
    const QPoint centre = Window()->frameGeometry().center();
    EXPECT_LE((seen.frame.center() - centre).manhattanLength(), 2)
        << "box at " << seen.frame.x() << "," << seen.frame.y() << " " << seen.frame.width() << "x"
        << seen.frame.height() << ", window centre " << centre.x() << "," << centre.y();
    EXPECT_EQ(seen.family, "IPAPGothic");
    EXPECT_EQ(seen.faces, std::set<QString>{"IPAPGothic"});
}

TEST_F(ShellFixture, MessageBoxWithoutMainWindowOpensCentredOnTheScreen) {
    BoxSeen seen;
    Watch(*modals, seen);
    AfxMessageBox("1");
    ASSERT_EQ(modals->Boxes().size(), 1u);
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE((seen.frame.center() - centre).manhattanLength(), 2)
        << "box centre " << seen.frame.center().x() << "," << seen.frame.center().y()
        << ", screen centre " << centre.x() << "," << centre.y();
}

} // namespace
} // namespace shell_test
