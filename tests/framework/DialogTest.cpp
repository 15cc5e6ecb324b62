// The framework's dialogs: building from a template in dialog units, the
// modal loop and its results, keyboard handling, centring, and the data
// exchange of check boxes and unsigned numbers.
#include "DialogDriving.h"
#include "Messages.h"
#include "TestSupport.h"

#include "framework/afxapp.h"
#include "framework/afxdlg.h"
#include "framework/afxres.h"

#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

using namespace options_testing;
using testing_support::ModalDriver;

namespace {

// Each test queues steps on the driver and then calls DoModal; a step runs inside the modal loop,
// acts on the open dialog and ends it, by EndDialog or by a click or key. What a step sees goes
// into locals that are mostly checked after DoModal has returned. The template below fixes the
// layout and the tab order, while TestDialog ties its members to the controls in an exchange order
// of its own. The fixture installs the resource table for the length of one test.
constexpr UINT kTestDialog = 900;
// The focus tests recognise a control by its objectName, which is its id in decimal.
constexpr int kFirst = 10, kFlag = 11, kNoTab = 12, kReadOnly = 13, kSecond = 14;

// The order of the rows matters: Tab follows it, and the mnemonic of "&Number" goes to the edit
// box in the row after it. A new row with WS_TABSTOP must also be added to the order expected in
// the focus test.
constexpr DialogControl kControls[] = {
    {ControlKind::DefPushButton, IDOK, u8"OK", 100, 5, 40, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::PushButton, IDCANCEL, u8"ｷｬﾝｾﾙ", 100, 22, 40, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {ControlKind::Static, -1, u8"&Number", 5, 5, 30, 8, SS_LEFT | WS_GROUP},
    {ControlKind::Edit, kFirst, u8"", 40, 4, 40, 12,
     WS_BORDER | ES_RIGHT | ES_AUTOHSCROLL | WS_TABSTOP},
    {ControlKind::CheckBox, kFlag, u8"Flag", 5, 20, 60, 8, BS_AUTOCHECKBOX | WS_TABSTOP},
    {ControlKind::CheckBox, kNoTab, u8"No tab", 5, 32, 60, 8, BS_AUTOCHECKBOX},
    {ControlKind::Static, -1, u8"A && B", 5, 44, 30, 8, SS_LEFT | SS_NOPREFIX},
    {ControlKind::Edit, kReadOnly, u8"", 5, 56, 90, 12, ES_READONLY | ES_AUTOHSCROLL | WS_TABSTOP},
    {ControlKind::Edit, kSecond, u8"", 40, 70, 40, 12, WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP},
    {ControlKind::Icon, -1, u8"", 110, 50, 20, 21, SS_ICON, 77},
};
// 150 by 90 is the size of the client area in dialog units, without the frame. The layout test
// expects the font named here to resolve to IPAPGothic.
constexpr DialogTemplate kTemplates[] = {
    {kTestDialog, u8"テスト", 0, 0, 150, 90,
     DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT, u8"ＭＳ Ｐゴシック", 9,
     kControls},
};
// With only the templates filled in, the icon that the last control refers to is not found, which
// the icon test needs.
const ResourceTable kResources{{}, {}, {}, kTemplates, {}, nullptr};

class TestDialog : public CDialog {
public:
    explicit TestDialog(CWnd* owner = nullptr) : CDialog(kTestDialog, owner) {}
    // The exchange order is kFirst, kFlag, kSecond, kReadOnly, not that of the template.
    // RefusedNumberTest needs kFirst to come first, so that a number refused there leaves the flag
    // and the second number unread.
    void DoDataExchange(CDataExchange* pDX) override {
        CDialog::DoDataExchange(pDX);
        DDX_Text(pDX, kFirst, m_nFirst);
        DDX_Check(pDX, kFlag, m_bFlag);
        DDX_Text(pDX, kSecond, m_nSecond);
        DDX_Text(pDX, kReadOnly, m_strText);
    }
    // Counted before the base class acts, so the call is noted whatever the exchange makes of it.
    // With the counter in OnCancel it tells an end through the handlers from a bare EndDialog.
    void OnOK() override {
        ++m_okCalls;
        CDialog::OnOK();
    }
    void OnCancel() override {
        ++m_cancelCalls;
        CDialog::OnCancel();
    }
    // Gives null when the control is not a T. The steps use the result unchecked, so T has to fit
    // the control's kind: QLineEdit for an edit box, QCheckBox for a check box, QPushButton for a
    // button.
    template <class T = QWidget> T* Item(int id) const { return qobject_cast<T*>(GetDlgItem(id)); }

    UINT m_nFirst = 0;
    BOOL m_bFlag = 0;
    UINT m_nSecond = 0;
    CString m_strText;
    int m_okCalls = 0;
    int m_cancelCalls = 0;
};

// A plain window to own a dialog.
class OwnerWnd : public CWnd {
public:
    BOOL Create() { return CreateWnd(nullptr, 0, nullptr); }
};

class DialogTest : public ::testing::Test {
protected:
    // The fixture's members are built before SetUp, so constructing a TestDialog must not need the
    // resource table; only opening it does.
    void SetUp() override { afx::SetResources(&kResources); }
    void TearDown() override { afx::SetResources(nullptr); }
    ModalDriver driver;
    TestDialog dlg;
};

TEST_F(DialogTest, LaysOutControlsInDialogUnitsOfTheJapaneseDialogFont) {
    QRect clientRect, editRect, okRect;
    QString family;
    int pointSize = 0;
    QFont font;
    driver.Then([&](QWidget* modal) {
        font = modal->font();
        family = QFontInfo(modal->font()).family();
        pointSize = modal->font().pointSize();
        clientRect = modal->rect();
        editRect = dlg.Item(kFirst)->geometry();
        okRect = dlg.Item(IDOK)->geometry();
        dlg.EndDialog(IDCANCEL);
    });
    ASSERT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(family, "IPAPGothic");
    EXPECT_EQ(pointSize, 9);
    // The horizontal base is the mean width of the 52 letters, rounded to the nearest pixel. A
    // total of 338 gives 338 / 26 = 13 and (13 + 1) / 2 = 7, for a mean of 6.5. The vertical base
    // is the font's height.
    const QFontMetrics metrics(font);
    const int baseX =
        (metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 +
         1) /
        2;
    const int baseY = metrics.height();
    ASSERT_GT(baseX, 3);
    ASSERT_GT(baseY, 8);
    // Turns dialog units into pixels, rounding halves up: 5 units with a base of 12 and a divisor
    // of 8 give (60 + 4) / 8 = 8, for an exact 7.5. Position and size are rounded separately, so a
    // right edge is the sum of two rounded values.
    auto px = [](int du, int base, int den) { return (du * base + den / 2) / den; };
    EXPECT_EQ(clientRect.size(), QSize(px(150, baseX, 4), px(90, baseY, 8)));
    EXPECT_EQ(editRect,
              QRect(px(40, baseX, 4), px(4, baseY, 8), px(40, baseX, 4), px(12, baseY, 8)));
    EXPECT_EQ(okRect,
              QRect(px(100, baseX, 4), px(5, baseY, 8), px(40, baseX, 4), px(14, baseY, 8)));
}

TEST_F(DialogTest, WindowHasCaptionAndCloseBoxAndCannotBeResized) {
    Qt::WindowFlags flags;
    QString title;
    QSize minSize, maxSize, size;
    bool appModal = false;
    driver.Then([&](QWidget* modal) {
        flags = modal->windowFlags();
        title = modal->windowTitle();
        minSize = modal->minimumSize();
        maxSize = modal->maximumSize();
        size = modal->size();
        appModal = modal->windowModality() == Qt::ApplicationModal;
        dlg.EndDialog(IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(title, QString::fromUtf8("テスト"));
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowContextHelpButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    // Equal minimum and maximum sizes are what keeps the user from resizing the window.
    EXPECT_EQ(minSize, size);
    EXPECT_EQ(maxSize, size);
    EXPECT_TRUE(appModal);
}

// How the dialog ended, for each way of ending it.
struct EndCase {
    const char* name;
    std::function<void(TestDialog&, QWidget*)> act;
    int result;
    int okCalls;
    int cancelCalls;
};
void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

class DialogEndTest : public DialogTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(DialogEndTest, EndsWithTheCodeOfTheButtonOrKey) {
    const EndCase& c = GetParam();
    driver.Then([&](QWidget* modal) { c.act(dlg, modal); });
    EXPECT_EQ(dlg.DoModal(), c.result);
    EXPECT_EQ(dlg.m_okCalls, c.okCalls);
    EXPECT_EQ(dlg.m_cancelCalls, c.cancelCalls);
    // After the loop the dialog has no widget any more, so anything read through GetWidget has to
    // be read in a step.
    EXPECT_EQ(dlg.GetWidget(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, DialogEndTest,
    ::testing::Values(
        EndCase{"OkButton", [](TestDialog& d, QWidget*) { ClickLater(d.Item<QPushButton>(IDOK)); },
                IDOK, 1, 0},
        EndCase{"CancelButton",
                [](TestDialog& d, QWidget*) { ClickLater(d.Item<QPushButton>(IDCANCEL)); },
                IDCANCEL, 0, 1},
        EndCase{"EnterInAnEditBoxPressesTheDefaultButton",
                [](TestDialog& d, QWidget*) { KeyLater(d.Item(kFirst), Qt::Key_Return); }, IDOK, 1,
                0},
        EndCase{"EnterOnACheckBox",
                [](TestDialog& d, QWidget*) {
                    // With the focus on the check box, Enter must still reach the default button
                    // and not be used up by the box.
                    d.Item(kFlag)->setFocus();
                    KeyLater(d.Item(kFlag), Qt::Key_Enter);
                },
                IDOK, 1, 0},
        EndCase{"Escape", [](TestDialog& d, QWidget*) { KeyLater(d.Item(kFirst), Qt::Key_Escape); },
                IDCANCEL, 0, 1},
        EndCase{"CloseBox", [](TestDialog&, QWidget* m) { Later([m] { m->close(); }); }, IDCANCEL,
                0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogTest, FocusStartsOnTheFirstTabStopAndTabFollowsTemplateOrder) {
    std::vector<QWidget*> visited;
    driver.Then([&](QWidget* modal) {
        // No widget has the application's focus until the window is active, so focusWidget() could
        // be null without this wait.
        EXPECT_TRUE(WaitActive(modal));
        visited.push_back(QApplication::focusWidget());
        // Five Tabs after the starting control make six entries, one for each tab stop, without
        // coming round to the first again.
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited.push_back(QApplication::focusWidget());
        }
        dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    // Template order, without the static texts, the icon and the box without WS_TABSTOP.
    const std::vector<int> expected{IDOK, IDCANCEL, kFirst, kFlag, kReadOnly, kSecond};
    ASSERT_EQ(visited.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(visited[i] != nullptr ? visited[i]->objectName() : QString("none"),
                  QString::number(expected[i]))
            << "step " << i;
    }
}

TEST_F(DialogTest, MnemonicOfAStaticTextFocusesTheNextTabStop) {
    QWidget* focused = nullptr;
    QString literalText;
    driver.Then([&](QWidget* modal) {
        EXPECT_TRUE(WaitActive(modal));
        // Alt+N belongs to "&Number". A static text cannot take the focus, so it passes to the
        // next tab stop, kFirst.
        QTest::keyClick(modal, Qt::Key_N, Qt::AltModifier);
        focused = QApplication::focusWidget();
        for (QLabel* label : modal->findChildren<QLabel*>()) {
            // Only the "A && B" label has a B in it. SS_NOPREFIX makes its text literal, so both
            // ampersands are expected to stay.
            if (label->text().contains("B")) {
                literalText = label->text();
                EXPECT_EQ(label->buddy(), nullptr); // its '&' is no mnemonic
            }
        }
        dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->objectName(), QString::number(kFirst));
    EXPECT_EQ(literalText, "A && B");
}

TEST_F(DialogTest, ReadOnlyEditCanBeSelectedButNotChanged) {
    dlg.m_strText = "http://example.org/a/rather/long/address/that/is/wider/than/its/box/";
    QString after, selected;
    int shownFrom = -1;
    driver.Then([&](QWidget*) {
        auto* edit = dlg.Item<QLineEdit>(kReadOnly);
        // A QLineEdit puts its cursor at the end when its text is set, which would scroll a long
        // address to its tail. Zero means that the start is shown.
        shownFrom = edit->cursorPosition(); // the box shows the text from here on
        edit->setFocus();
        // Typing and Backspace must leave the text alone, while Ctrl+A must still select it so
        // that it can be copied.
        QTest::keyClicks(edit, "xyz");
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        after = edit->text();
        selected = edit->selectedText();
        dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_EQ(shownFrom, 0);
    EXPECT_EQ(after, QString(dlg.m_strText.c_str()));
    EXPECT_EQ(selected, after);
}

TEST_F(DialogTest, IconControlShowsNothingWhenTheIconIsMissing) {
    bool iconEmpty = false;
    driver.Then([&](QWidget* modal) {
        for (QLabel* label : modal->findChildren<QLabel*>()) {
            // The icon control is the only label with an empty text. As iconEmpty starts out
            // false, the test also fails when there is no such label.
            if (label->text().isEmpty()) {
                iconEmpty = label->pixmap().isNull();
            }
        }
        dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_TRUE(iconEmpty);
}

TEST_F(DialogTest, MissingTemplateGivesMinusOne) {
    // No template has this id, so DoModal must return -1 at once, without a modal window for the
    // driver to see.
    CDialog missing(12345);
    EXPECT_EQ(missing.DoModal(), -1);
    EXPECT_EQ(driver.ModalsSeen(), 0);
}

TEST_F(DialogTest, OpensCentredOverItsOwner) {
    OwnerWnd owner;
    ASSERT_TRUE(owner.Create());
    // Without its frame the owner's centre is near (370, 300): 300 + 140 / 2 and 200 + 200 / 2.
    // The frames are compared, so their sizes count too.
    owner.GetWidget()->setGeometry(300, 200, 140, 200);
    owner.GetWidget()->show();
    testing_support::Pump(200); // a window manager frames the owner meanwhile
    TestDialog owned(&owner);
    QPoint centre;
    driver.Then([&](QWidget* modal) {
        testing_support::Pump(200); // and the dialog
        centre = modal->frameGeometry().center();
        owned.EndDialog(IDCANCEL);
    });
    owned.DoModal();
    const QPoint ownerCentre = owner.GetWidget()->frameGeometry().center();
    // A window manager may frame a dialog a little differently from its owner.
    EXPECT_LE(std::abs(centre.x() - ownerCentre.x()), 3);
    EXPECT_LE(std::abs(centre.y() - ownerCentre.y()), 3);
    owner.DestroyWindow();
}

TEST_F(DialogTest, StaysOnTheScreenWhenItsOwnerIsAtTheEdge) {
    OwnerWnd owner;
    ASSERT_TRUE(owner.Create());
    const QRect avail = QApplication::primaryScreen()->availableGeometry();
    // Puts the owner's centre about 30 pixels inside the right edge and 40 below the bottom one
    // (-60 + 200 / 2). Plain centring would push the dialog off the screen, so it has to be moved
    // back.
    owner.GetWidget()->setGeometry(avail.right() - 100, avail.bottom() - 60, 140, 200);
    owner.GetWidget()->show();
    TestDialog owned(&owner);
    QRect frame;
    driver.Then([&](QWidget* modal) {
        frame = modal->frameGeometry();
        owned.EndDialog(IDCANCEL);
    });
    owned.DoModal();
    EXPECT_TRUE(avail.contains(frame)) << frame.x() << "," << frame.y();
    owner.DestroyWindow();
}

TEST_F(DialogTest, TimersOfOtherWindowsKeepTickingWhileTheDialogIsOpen) {
    struct TickingWnd : OwnerWnd {
        int ticks = 0;
        void OnTimer(UINT_PTR) override { ++ticks; }
    } ticking;
    ASSERT_TRUE(ticking.Create());
    ticking.SetTimer(1, 10);
    int ticksWhileOpen = 0;
    driver.Then([&](QWidget*) {
        // Only ticks from here on count, so those that came before the dialog opened cannot
        // satisfy the test. The wait gives up after two seconds.
        const int before = ticking.ticks;
        testing_support::PumpUntil([&] { return ticking.ticks >= before + 5; }, 2000);
        ticksWhileOpen = ticking.ticks - before;
        dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_GE(ticksWhileOpen, 5);
    ticking.DestroyWindow();
}

TEST_F(DialogTest, CheckBoxIsTickedForAnyNonzeroValueAndReadsOneOrZero) {
    struct Case {
        BOOL stored;
        bool ticked;
    };
    // The value is normalised on the way back: a stored 2 or -1 shows a tick and is read as 1.
    for (const Case c : {Case{0, false}, Case{1, true}, Case{2, true}, Case{-1, true}}) {
        TestDialog d;
        d.m_bFlag = c.stored;
        // Starts as the opposite of what is expected, so a step that never ran cannot pass for a
        // right answer.
        bool shown = !c.ticked;
        driver.Then([&](QWidget*) {
            shown = d.Item<QCheckBox>(kFlag)->isChecked();
            ClickLater(d.Item<QPushButton>(IDOK));
        });
        ASSERT_EQ(d.DoModal(), IDOK);
        EXPECT_EQ(shown, c.ticked) << c.stored;
        EXPECT_EQ(d.m_bFlag, c.ticked ? 1 : 0) << c.stored;
    }
}

TEST_F(DialogTest, ClickingTheCheckBoxChangesWhatIsRead) {
    dlg.m_bFlag = 0;
    driver.Then([&](QWidget*) {
        // A QCheckBox takes clicks only on its box and text, not on its whole width. The default,
        // the middle of the widget, could miss both, hence a point near the left edge.
        QTest::mouseClick(dlg.Item(kFlag), Qt::LeftButton, {}, QPoint(4, 4));
        ClickLater(dlg.Item<QPushButton>(IDOK));
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_bFlag, 1);
}

TEST_F(DialogTest, NumberBoxShowsTheMemberInDecimal) {
    // The largest 32-bit unsigned value; formatted as a signed number it would show as -1.
    dlg.m_nFirst = 4294967295u;
    dlg.m_nSecond = 0;
    QString first, second;
    driver.Then([&](QWidget*) {
        first = dlg.Item<QLineEdit>(kFirst)->text();
        second = dlg.Item<QLineEdit>(kSecond)->text();
        dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_EQ(first, "4294967295");
    EXPECT_EQ(second, "0");
}

struct NumberCase {
    const char* typed;
    UINT value;
};
// The quotes make the blanks in a case such as " 123 " visible in the test's output.
void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << '"' << c.typed << '"';
}

class AcceptedNumberTest : public DialogTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(AcceptedNumberTest, IsReadIntoTheMember) {
    // None of the cases expects 77, so a member left unwritten is noticed.
    dlg.m_nFirst = 77;
    driver.Then([&](QWidget*) {
        TypeInto(dlg.Item<QLineEdit>(kFirst), QString::fromUtf8(GetParam().typed));
        ClickLater(dlg.Item<QPushButton>(IDOK));
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_nFirst, GetParam().value);
    EXPECT_TRUE(driver.Boxes().empty());
}

// The limit is on the value, not on the number of digits: "0004294967295" has thirteen and is
// still accepted. Blanks around a number are ignored.
INSTANTIATE_TEST_SUITE_P(Numbers, AcceptedNumberTest,
                         ::testing::Values(NumberCase{"0", 0}, NumberCase{"2000", 2000},
                                           NumberCase{"4294967295", 4294967295u},
                                           NumberCase{"0004294967295", 4294967295u},
                                           NumberCase{" 123 ", 123}));

class RefusedNumberTest : public DialogTest, public ::testing::WithParamInterface<const char*> {};

// The message, the focus on that box with its text selected, the dialog
// still open, that member and the later ones unchanged.
TEST_P(RefusedNumberTest, ShowsTheMessageAndKeepsTheDialogOpen) {
    const QString typed = QString::fromUtf8(GetParam());
    // Starting values that differ from what is entered below, so each member shows whether it was
    // written.
    dlg.m_nFirst = 77;
    dlg.m_bFlag = 0;
    dlg.m_nSecond = 55;
    bool openAfter = false;
    QString focusName, selected;
    UINT firstAfter = 0, secondAfter = 0;
    BOOL flagAfter = -1;
    // Three steps in the order the windows appear: fill in the boxes and press OK, answer the
    // message box, then look at the dialog that is still open and cancel it.
    driver.Then([&](QWidget*) {
        TypeInto(dlg.Item<QLineEdit>(kFirst), typed);
        dlg.Item<QCheckBox>(kFlag)->setChecked(true);
        // A valid number, so if the member still holds 55 afterwards, the exchange stopped earlier
        // and this box was not at fault.
        TypeInto(dlg.Item<QLineEdit>(kSecond), "999");
        // Takes the focus away from the number box, so finding it there later proves that the
        // refusal moved it back.
        dlg.Item(IDOK)->setFocus();
        ClickLater(dlg.Item<QPushButton>(IDOK));
    });
    driver.ThenClick("OK"); // the message box
    driver.Then([&](QWidget* modal) {
        openAfter = modal->isVisible();
        EXPECT_TRUE(WaitActive(modal));
        focusName = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : "";
        selected = dlg.Item<QLineEdit>(kFirst)->selectedText();
        // Read before Cancel is pressed, so these are the members as the failed OK left them.
        firstAfter = dlg.m_nFirst;
        flagAfter = dlg.m_bFlag;
        secondAfter = dlg.m_nSecond;
        ClickLater(dlg.Item<QPushButton>(IDCANCEL));
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // Stops here unless there was exactly one message, as the next lines use the first entry.
    ASSERT_EQ(driver.Boxes().size(), 1u);
    EXPECT_EQ(driver.Boxes()[0].text, kNumberMessage);
    EXPECT_EQ(driver.Boxes()[0].icon, int(QMessageBox::Warning));
    EXPECT_TRUE(openAfter);
    EXPECT_EQ(focusName, QString::number(kFirst));
    EXPECT_EQ(selected, typed);
    EXPECT_EQ(firstAfter, 77u);
    EXPECT_EQ(flagAfter, 0); // exchanged after the failing box: untouched
    EXPECT_EQ(secondAfter, 55u);
}

// "4294967296" is one above the largest value. A sign is refused even in "-0" and "+5", and so are
// a blank between digits, full-width digits, a fraction, hex notation and an empty box.
INSTANTIATE_TEST_SUITE_P(NotNumbers, RefusedNumberTest,
                         ::testing::Values("", "abc", "-1", "-0", "+5", "12a", "1 2", "4294967296",
                                           "99999999999999999999", "１２３", "1.5", "0x10"));

// DoModal is not called here, so there are no controls to exchange with: both directions report
// failure and the member keeps its 0.
TEST_F(DialogTest, UpdateDataOutsideTheModalLoopFailsWithoutControls) {
    EXPECT_FALSE(dlg.UpdateData(TRUE));
    EXPECT_FALSE(dlg.UpdateData(FALSE));
    EXPECT_EQ(dlg.m_nFirst, 0u);
}

} // namespace
