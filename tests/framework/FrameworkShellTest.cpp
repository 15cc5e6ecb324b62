// The framework's shell with small classes of the test's own: the command
// route, menu items enabled by it, activation, the caption, size limits, the
// question before closing a modified document, and the command-line parser.
#include "framework/afxwin.h"

#include "TestSupport.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_log;

constexpr UINT kViewCmd = 40001, kDocCmd = 40002, kFrameCmd = 40003, kAppCmd = 40004,
               kNobodysCmd = 40005, kSharedCmd = 40006;
constexpr UINT kResource = 128;

class TestView : public CView {
public:
    static const CRuntimeClass runtimeClass;
    const CRuntimeClass* GetRuntimeClass() const override { return &runtimeClass; }
    void OnDraw(CDC*) override { g_log.push_back("draw"); }
    void OnActivateView(BOOL bActivate, CView* a, CView* d) override {
        g_log.push_back(bActivate ? "activate" : "deactivate");
        CView::OnActivateView(bActivate, a, d);
    }
    void OnViewCmd() { g_log.push_back("view"); }
    void OnShared() { g_log.push_back("view shared"); }
    static const AFX_MSGMAP_ENTRY commandEntries[];
    static const AFX_MSGMAP messageMap;
    const AFX_MSGMAP* GetMessageMap() const override { return &messageMap; }
};
const CRuntimeClass TestView::runtimeClass{"ShellTestView", &AfxCreateObject<TestView>,
                                           &CView::runtimeClass};
const AFX_MSGMAP_ENTRY TestView::commandEntries[] = {
    ON_COMMAND<&TestView::OnViewCmd>(kViewCmd),
    ON_COMMAND<&TestView::OnShared>(kSharedCmd),
};
const AFX_MSGMAP TestView::messageMap{&CView::messageMap, TestView::commandEntries};

class TestDoc : public CDocument {
public:
    static const CRuntimeClass runtimeClass;
    const CRuntimeClass* GetRuntimeClass() const override { return &runtimeClass; }
    void OnDocCmd() { g_log.push_back("doc"); }
    static const AFX_MSGMAP_ENTRY commandEntries[];
    static const AFX_MSGMAP messageMap;
    const AFX_MSGMAP* GetMessageMap() const override { return &messageMap; }
};
const CRuntimeClass TestDoc::runtimeClass{"ShellTestDoc", &AfxCreateObject<TestDoc>,
                                          &CDocument::runtimeClass};
const AFX_MSGMAP_ENTRY TestDoc::commandEntries[] = {ON_COMMAND<&TestDoc::OnDocCmd>(kDocCmd)};
const AFX_MSGMAP TestDoc::messageMap{&CDocument::messageMap, TestDoc::commandEntries};

class TestFrame : public CFrameWnd {
public:
    static const CRuntimeClass runtimeClass;
    const CRuntimeClass* GetRuntimeClass() const override { return &runtimeClass; }
    void OnGetMinMaxInfo(MINMAXINFO* mmi) override {
        mmi->ptMinTrackSize = {100, 120};
        mmi->ptMaxTrackSize = {300, 320};
    }
    void OnFrameCmd() { g_log.push_back("frame"); }
    void OnShared() { g_log.push_back("frame shared"); }
    static const AFX_MSGMAP_ENTRY commandEntries[];
    static const AFX_MSGMAP messageMap;
    const AFX_MSGMAP* GetMessageMap() const override { return &messageMap; }
};
const CRuntimeClass TestFrame::runtimeClass{"ShellTestFrame", &AfxCreateObject<TestFrame>,
                                            &CFrameWnd::runtimeClass};
const AFX_MSGMAP_ENTRY TestFrame::commandEntries[] = {
    ON_COMMAND<&TestFrame::OnFrameCmd>(kFrameCmd),
    ON_COMMAND<&TestFrame::OnShared>(kSharedCmd),
};
const AFX_MSGMAP TestFrame::messageMap{&CFrameWnd::messageMap, TestFrame::commandEntries};

class TestApp : public CWinApp {
public:
    TestApp() : CWinApp("TestApp") {}
    void OnAppCmd() { g_log.push_back("app"); }
    static const AFX_MSGMAP_ENTRY commandEntries[];
    static const AFX_MSGMAP messageMap;
    const AFX_MSGMAP* GetMessageMap() const override { return &messageMap; }
};
const AFX_MSGMAP_ENTRY TestApp::commandEntries[] = {ON_COMMAND<&TestApp::OnAppCmd>(kAppCmd)};
const AFX_MSGMAP TestApp::messageMap{&CWinApp::messageMap, TestApp::commandEntries};

constexpr MenuItemTemplate kItems[] = {
    {u8"view", kViewCmd, {}},     {u8"doc", kDocCmd, {}},        {u8"frame", kFrameCmd, {}},
    {u8"app", kAppCmd, {}},       {u8"nobody", kNobodysCmd, {}}, {nullptr, 0, {}},
    {u8"shared", kSharedCmd, {}},
};
constexpr MenuItemTemplate kBar[] = {{u8"&Menu", 0, kItems}};
constexpr MenuTemplate kMenus[] = {{kResource, kBar}};
constexpr StringEntry kStrings[] = {
    {kResource, u8"Test\n\nTest\n\n\nTest.Document\nTest Document"}};
const ResourceTable kResources{
    .menus = kMenus, .accelerators = {}, .strings = kStrings, .dialogs = {}, .icons = {}};

class FrameworkShell : public ::testing::Test {
protected:
    void SetUp() override {
        afx::SetResources(&kResources);
        g_log.clear();
        app.AddDocTemplate(new CSingleDocTemplate(kResource, RuntimeClassOf<TestDoc>(),
                                                  RuntimeClassOf<TestFrame>(),
                                                  RuntimeClassOf<TestView>()));
        app.OnFileNew();
        ASSERT_NE(Frame(), nullptr);
    }
    void TearDown() override {
        if (app.m_pMainWnd != nullptr) {
            app.m_pMainWnd->DestroyWindow();
        }
        QGuiApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        afx::SetResources(nullptr);
    }
    CFrameWnd* Frame() const { return dynamic_cast<CFrameWnd*>(app.m_pMainWnd); }

    testing_support::ModalDriver modals;
    TestApp app;
};

// Until the window system has exposed the new window nothing drawn reaches the
// screen: UpdateWindow leaves the first repaint waiting, the expose runs it.
TEST_F(FrameworkShell, FirstActivationComesBeforeTheFirstRepaintWhichTheExposeRuns) {
    const auto draws = [] { return std::count(g_log.begin(), g_log.end(), "draw"); };
    EXPECT_EQ(g_log, std::vector<std::string>{"activate"});
    Frame()->ShowWindow(SW_SHOW);
    ASSERT_FALSE(Frame()->GetWidget()->windowHandle()->isExposed());
    Frame()->UpdateWindow();
    EXPECT_EQ(g_log, std::vector<std::string>{"activate"}) << "drawn before the expose";
    ASSERT_TRUE(testing_support::PumpUntil([&] { return draws() > 0; }));
    EXPECT_TRUE(Frame()->GetWidget()->windowHandle()->isExposed());
    testing_support::Pump(30);
    EXPECT_EQ(draws(), 1) << "one repaint";
    Frame()->GetActiveView()->Invalidate();
    Frame()->UpdateWindow();
    EXPECT_EQ(draws(), 2) << "once exposed, UpdateWindow repaints at once";
}

struct RouteCase {
    UINT id;
    const char* ranBy; // nullptr: nobody
};

void PrintTo(const RouteCase& c, std::ostream* os) {
    *os << "command " << c.id << " run by " << (c.ranBy != nullptr ? c.ranBy : "nobody");
}

class CommandRoute : public FrameworkShell, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(CommandRoute, TheFirstTargetWithAHandlerRunsItAndOnlyIt) {
    const RouteCase& c = GetParam();
    g_log.clear();
    const BOOL handled = Frame()->OnCmdMsg(c.id);
    EXPECT_EQ(handled, c.ranBy != nullptr);
    EXPECT_EQ(Frame()->IsCommandHandled(c.id), c.ranBy != nullptr);
    EXPECT_EQ(g_log,
              c.ranBy != nullptr ? std::vector<std::string>{c.ranBy} : std::vector<std::string>{});
    // The menu item is enabled exactly when some target handles the command.
    QMenu* menu = qobject_cast<QMainWindow*>(Frame()->GetWidget())->menuBar()->actions()[0]->menu();
    menu->popup(QPoint(0, 0));
    testing_support::Pump(10);
    for (QAction* action : menu->actions()) {
        if (action->data().toUInt() == c.id) {
            EXPECT_EQ(action->isEnabled(), c.ranBy != nullptr);
        }
    }
    menu->hide();
}

INSTANTIATE_TEST_SUITE_P(ViewDocumentFrameApplication, CommandRoute,
                         ::testing::Values(RouteCase{kViewCmd, "view"}, RouteCase{kDocCmd, "doc"},
                                           RouteCase{kFrameCmd, "frame"}, RouteCase{kAppCmd, "app"},
                                           RouteCase{kSharedCmd, "view shared"},
                                           RouteCase{kNobodysCmd, nullptr}));

TEST_F(FrameworkShell, MenuItemRunsItsCommandAfterTheMenuCloses) {
    QMenu* menu = qobject_cast<QMainWindow*>(Frame()->GetWidget())->menuBar()->actions()[0]->menu();
    g_log.clear();
    menu->actions()[2]->trigger();
    EXPECT_TRUE(g_log.empty());
    testing_support::Pump(20);
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "frame"), 1);
}

TEST_F(FrameworkShell, CheckMenuItemPutsAndTakesTheMarkOfItsCommandsItemOnly) {
    CMenu* bar = Frame()->GetMenu();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(Frame()->GetActiveView()->GetMenu(), nullptr) << "a view has no menu";
    QMenu* menu = qobject_cast<QMainWindow*>(Frame()->GetWidget())->menuBar()->actions()[0]->menu();
    const auto checked = [menu] {
        std::vector<UINT> ids;
        for (QAction* action : menu->actions()) {
            if (action->isChecked()) {
                ids.push_back(action->data().toUInt());
            }
        }
        return ids;
    };
    EXPECT_EQ(bar->CheckMenuItem(kDocCmd, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(checked(), std::vector<UINT>{kDocCmd});
    EXPECT_EQ(bar->CheckMenuItem(kDocCmd, MF_BYCOMMAND | MF_CHECKED), MF_CHECKED);
    EXPECT_EQ(bar->CheckMenuItem(kDocCmd, MF_BYCOMMAND | MF_UNCHECKED), MF_CHECKED);
    EXPECT_TRUE(checked().empty());
    EXPECT_EQ(bar->CheckMenuItem(4711, MF_BYCOMMAND | MF_CHECKED), UINT(-1)) << "no such item";
}

TEST_F(FrameworkShell, SwitchingApplicationsReachesTheActiveView) {
    g_log.clear();
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    emit qApp->applicationStateChanged(Qt::ApplicationHidden); // still inactive
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(g_log, (std::vector<std::string>{"deactivate", "activate"}));
}

TEST_F(FrameworkShell, CaptionIsDocumentTitleThenApplicationTitle) {
    EXPECT_EQ(Frame()->GetWidget()->windowTitle(), QString::fromUtf8(u8"無題 - Test"));
    Frame()->GetActiveDocument()->SetTitle("abc");
    EXPECT_EQ(Frame()->GetWidget()->windowTitle(), "abc - Test");
}

TEST_F(FrameworkShell, OuterSizeLimitsOfOnGetMinMaxInfoBindTheWindow) {
    QWidget* window = Frame()->GetWidget();
    Frame()->ShowWindow(SW_SHOW);
    testing_support::Pump(20);
    const QSize frame = window->frameGeometry().size() - window->size();
    EXPECT_EQ(window->minimumSize(), QSize(100, 120) - frame);
    EXPECT_EQ(window->maximumSize(), QSize(300, 320) - frame);
    window->resize(1000, 1000);
    EXPECT_EQ(window->frameGeometry().size(), QSize(300, 320));
    window->resize(10, 10);
    EXPECT_EQ(window->frameGeometry().size(), QSize(100, 120));
}

TEST_F(FrameworkShell, ClosingAModifiedDocumentAsksFirst) {
    Frame()->GetActiveDocument()->SetModifiedFlag(TRUE);
    modals.ThenClick(QString::fromUtf8(u8"キャンセル"));
    Frame()->OnClose();
    ASSERT_NE(Frame(), nullptr) << "cancelled: the window stays";
    modals.ThenClick(QString::fromUtf8(u8"いいえ(&N)"));
    Frame()->OnClose();
    EXPECT_EQ(Frame(), nullptr);
    ASSERT_EQ(modals.Boxes().size(), 2u);
    EXPECT_TRUE(modals.Boxes()[0].text.contains("無題")) << modals.Boxes()[0].text.toStdString();
}

TEST_F(FrameworkShell, AnUnmodifiedDocumentClosesWithoutAQuestion) {
    Frame()->OnClose();
    EXPECT_EQ(Frame(), nullptr);
    EXPECT_EQ(modals.ModalsSeen(), 0);
}

struct ArgsCase {
    std::vector<std::string> args;
    std::string file;
    bool help, version, error;
};

void PrintTo(const ArgsCase& c, std::ostream* os) {
    *os << "arguments:";
    for (const std::string& a : c.args) {
        *os << " \"" << a << '"';
    }
}

class CommandLine : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(CommandLine, ParsesFileAndOptions) {
    const ArgsCase& c = GetParam();
    std::vector<std::string> storage{"solvaret"};
    storage.insert(storage.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& arg : storage) {
        argv.push_back(arg.data());
    }
    CCommandLineInfo info;
    info.ParseArguments(int(argv.size()), argv.data());
    EXPECT_EQ(info.m_strFileName, c.file);
    EXPECT_EQ(info.m_nShellCommand,
              c.file.empty() ? CCommandLineInfo::FileNew : CCommandLineInfo::FileOpen);
    EXPECT_EQ(info.m_bShowHelp, c.help);
    EXPECT_EQ(info.m_bShowVersion, c.version);
    EXPECT_EQ(!info.m_strError.empty(), c.error) << info.m_strError;
}

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLine,
                         ::testing::Values(ArgsCase{{}, "", false, false, false},
                                           ArgsCase{{"a.txt"}, "a.txt", false, false, false},
                                           ArgsCase{{"--help"}, "", true, false, false},
                                           ArgsCase{{"-h"}, "", true, false, false},
                                           ArgsCase{{"--version"}, "", false, true, false},
                                           ArgsCase{{"--bogus"}, "", false, false, true},
                                           ArgsCase{{"-x", "--version"}, "", false, true, true},
                                           ArgsCase{{"a", "b"}, "a", false, false, true},
                                           ArgsCase{
                                               {"--", "--help"}, "--help", false, false, false},
                                           ArgsCase{{"-"}, "-", false, false, false}));

} // namespace
