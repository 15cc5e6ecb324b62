// A view's repaints: every invalidation is drawn through OnDraw, erased when
// asked for, not while hidden, and repaints may nest inside a modal box that
// a repaint opened; an expose of the window over the view repaints it.
#include "framework/afxwin.h"

#include "HostWnd.h"
#include "PixelHelpers.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QExposeEvent>
#include <QMenu>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Draws a line at row `row` and counts its repaints.
class LineView : public CView {
public:
    void OnDraw(CDC* pDC) override {
        ++draws;
        pDC->MoveTo(0, row);
        pDC->LineTo(100, row);
        if (boxOnce) {
            boxOnce = false;
            AfxMessageBox("x", MB_OK);
            pDC->MoveTo(0, 70);
            pDC->LineTo(100, 70); // the context still draws after the box
        }
    }
    int draws = 0;
    int row = 10;
    bool boxOnce = false;
};

class ViewPaintTest : public ::testing::Test {
protected:
    void SetUp() override {
        view = new LineView; // deletes itself when its window is destroyed
        ASSERT_TRUE(host.Create());
        ASSERT_TRUE(host.CreateChild(view));
        view->GetWidget()->setGeometry(0, 0, 150, 150);
        host.ShowWindow(SW_SHOW);
        ASSERT_TRUE(testing_support::PumpUntil([&] { return view->draws > 0; }));
        view->draws = 0;
    }
    void TearDown() override {
        host.DestroyWindow();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    bool RowIsBlack(int row) const { return qGray(view->GetPaintSurface()->pixel(50, row)) == 0; }
    testing_support::HostWnd host;
    LineView* view = nullptr;
};

TEST_F(ViewPaintTest, InvalidationsAreDrawnOnceLaterOrAtOnceThroughUpdateWindow) {
    view->Invalidate();
    view->Invalidate();
    EXPECT_EQ(view->draws, 0) << "the repaint comes later";
    testing_support::Pump(30);
    EXPECT_EQ(view->draws, 1) << "invalidations before a repaint make one repaint";
    view->Invalidate();
    view->UpdateWindow();
    EXPECT_EQ(view->draws, 2);
    testing_support::Pump(30);
    EXPECT_EQ(view->draws, 2) << "nothing left to repaint";
}

TEST_F(ViewPaintTest, TheBackgroundIsErasedOnlyWhenAsked) {
    view->Invalidate(TRUE);
    view->UpdateWindow();
    ASSERT_TRUE(RowIsBlack(10));
    view->row = 20;
    view->Invalidate(FALSE);
    view->UpdateWindow();
    EXPECT_TRUE(RowIsBlack(10)) << "kept without erase";
    EXPECT_TRUE(RowIsBlack(20));
    view->row = 30;
    view->Invalidate(TRUE);
    view->UpdateWindow();
    EXPECT_FALSE(RowIsBlack(10));
    EXPECT_FALSE(RowIsBlack(20));
    EXPECT_TRUE(RowIsBlack(30));
}

TEST_F(ViewPaintTest, AHiddenViewIsPaintedWhenShownAgain) {
    host.ShowWindow(SW_HIDE);
    view->Invalidate();
    view->UpdateWindow();
    testing_support::Pump(30);
    EXPECT_EQ(view->draws, 0);
    host.ShowWindow(SW_SHOW);
    ASSERT_TRUE(testing_support::PumpUntil([&] { return view->draws == 1; }));
}

// The window system shows parts of the window again (another window that
// covered them went away) and delivers one expose for them.
void Expose(const CWnd& window, const QRegion& parts) {
    QExposeEvent expose(parts);
    QCoreApplication::sendEvent(window.GetWidget()->windowHandle(), &expose);
}

TEST_F(ViewPaintTest, AnExposeOverTheViewRepaintsItInWholeOnceErased) {
    view->row = 20;
    QRegion parts(QRect(5, 5, 10, 10));
    parts += QRect(100, 100, 30, 30);
    Expose(host, parts);
    Expose(host, QRegion(QRect(0, 140, 150, 10))); // before the repaint has run
    EXPECT_FALSE(RowIsBlack(10)) << "the last picture was not erased at the expose";
    ASSERT_TRUE(testing_support::PumpUntil([&] { return view->draws > 0; }));
    testing_support::Pump(30);
    EXPECT_EQ(view->draws, 1) << "exposes before a repaint make one repaint";
    EXPECT_TRUE(RowIsBlack(20));
    EXPECT_FALSE(RowIsBlack(10)) << "the background was not erased";
    Expose(host, QRegion(QRect(60, 60, 5, 5)));
    ASSERT_TRUE(testing_support::PumpUntil([&] { return view->draws == 2; }))
        << "a later expose repaints again";
}

TEST_F(ViewPaintTest, AnExposeBesideTheViewLeavesItAlone) {
    host.GetWidget()->resize(300, 300);
    testing_support::Pump(30);
    view->draws = 0;
    Expose(host, QRegion(QRect(200, 200, 50, 50)));
    testing_support::Pump(30);
    EXPECT_EQ(view->draws, 0);
}

// A popup menu over the view: the window system exposes what the menu covered
// when it closes, and the window's backing store shows that again unchanged, so
// the view is not repainted. Anything beyond the menu's area still is.
TEST_F(ViewPaintTest, AnExposeOnlyOfAMenusAreaLeavesTheViewAlone) {
    QWidget* window = host.GetWidget();
    QMenu menu(window);
    menu.addAction("x");
    menu.popup(window->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(testing_support::PumpUntil([&] { return menu.isVisible(); }));
    const QRect area =
        menu.geometry().translated(-window->mapToGlobal(QPoint())) & QRect(0, 0, 150, 150);
    ASSERT_FALSE(area.isEmpty()) << "the menu is not over the view";
    view->row = 20;

    Expose(host, QRegion(area));
    testing_support::Pump(30);
    EXPECT_EQ(view->draws, 0) << "an open menu's area";
    menu.hide();
    // On X11 the menu's own window is un-exposed as it unmaps, before the
    // window under it is exposed.
    QExposeEvent unexposed{QRegion()};
    QCoreApplication::sendEvent(menu.windowHandle(), &unexposed);
    Expose(host, QRegion(area));
    testing_support::Pump(30);
    EXPECT_EQ(view->draws, 0) << "the area of a menu that has just closed";
    EXPECT_TRUE(RowIsBlack(10)) << "the picture was erased";

    Expose(host, QRegion(area));
    ASSERT_TRUE(testing_support::PumpUntil([&] { return view->draws == 1; }))
        << "a later expose of the same area, with no menu closed since";
    menu.popup(window->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(testing_support::PumpUntil([&] { return menu.isVisible(); }));
    menu.hide();
    Expose(host, QRegion(area) + QRect(area.right() + 1, area.top(), 2, 2));
    ASSERT_TRUE(testing_support::PumpUntil([&] { return view->draws == 2; }))
        << "an expose beyond the menu's area";
}

TEST_F(ViewPaintTest, ARepaintNestedInsideABoxThatARepaintOpenedDrawsCorrectly) {
    testing_support::ModalDriver modals;
    view->boxOnce = true;
    modals.Then([&](QWidget* box) {
        // A repaint while the outer one waits for the box.
        view->row = 40;
        view->Invalidate();
        testing_support::PumpUntil([&] { return view->draws == 2; });
        box->findChildren<QAbstractButton*>().front()->click();
    });
    view->Invalidate();
    view->UpdateWindow();
    EXPECT_EQ(view->draws, 2);
    EXPECT_TRUE(RowIsBlack(40)) << "the nested repaint";
    EXPECT_FALSE(RowIsBlack(10)) << "the nested repaint erased the background";
    EXPECT_TRUE(RowIsBlack(70)) << "the outer repaint went on drawing after the box";
}

} // namespace
