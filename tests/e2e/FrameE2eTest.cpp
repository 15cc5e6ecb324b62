// The real program's main window when the window manager changes its frame: it takes the
// decorations away, or the window asks to be fullscreen. The outer size stays 140 x 200.
#include "Solvaret.h"
#include "XWindow.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstring>
#include <memory>
#include <thread>

namespace e2e {
namespace {

constexpr std::pair<int, int> kOuter{140, 200};

// Asks the window manager, as a pager would, to add a _NET_WM_STATE to window.
bool AddWmState(const DesktopSession& desktop, const XWindow& window, const char* state) {
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> c(
        xcb_connect(desktop.Display().c_str(), nullptr), &xcb_disconnect);
    if (xcb_connection_has_error(c.get()))
        return false;
    const auto atom = [&](const char* name) {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(
                c.get(), xcb_intern_atom(c.get(), 0, std::uint16_t(std::strlen(name)), name),
                nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    };
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c.get())).data;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(std::stoul(window.Id(), nullptr, 0));
    message.type = atom("_NET_WM_STATE");
    message.data.data32[0] = 1; // add
    message.data.data32[1] = atom(state);
    message.data.data32[3] = 2; // from a pager
    xcb_send_event(c.get(), 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    return xcb_flush(c.get()) > 0;
}

class FrameChanges : public ::testing::Test {
protected:
    void SetUp() override {
        WriteSettings(desktop, {});
        app = StartSolvaret(desktop);
        auto found = XWindow::WaitForCaptioned(desktop, app.Pid(), "読む - Solvaret", 20s);
        ASSERT_TRUE(found) << SolvaretLog(desktop);
        window.emplace(*found);
        ASSERT_EQ(SizeAfter(3s, true), kOuter) << window->Describe();
    }
    void TearDown() override {
        if (app.Running())
            app.Stop();
    }
    // The outer size, polled: the first that is (or is not) 140 x 200, else the last one.
    std::pair<int, int> SizeAfter(std::chrono::milliseconds span, bool untilRight) {
        return window->PollOuterSize(kOuter, span, untilRight);
    }
    // The outer size, once the window manager and the program are through with a change.
    void ExpectPinnedAfterwards() {
        std::this_thread::sleep_for(500ms);
        EXPECT_EQ(SizeAfter(3s, true), kOuter) << window->Describe();
        EXPECT_EQ(SizeAfter(1s, false), kOuter) << window->Describe();
        EXPECT_TRUE(app.Running());
    }

    DesktopSession desktop;
    Process app;
    std::optional<XWindow> window;
};

TEST_F(FrameChanges, UndecoratedWindowKeepsItsOuterSize) {
    // Decorations off through the window menu (Alt+Space, "Un/Decorate"); openbox leaves a
    // border. Under load the menu may open after the "d" has gone to the program (which takes no
    // letter outside answer mode): then the menu is closed and asked for again, given longer.
    const std::vector<long> before = window->Cardinals("_NET_FRAME_EXTENTS");
    bool undecorated = false;
    for (int attempt = 1; attempt <= 3 && !undecorated; ++attempt) {
        ASSERT_TRUE(window->Xdotool({"windowactivate", "--sync", "%w"}).Succeeded());
        ASSERT_TRUE(window->Xdotool({"key", "alt+space"}).Succeeded());
        std::this_thread::sleep_for(attempt * 300ms);
        ASSERT_TRUE(window->Xdotool({"key", "d"}).Succeeded());
        const auto until = std::chrono::steady_clock::now() + 3s;
        while (!(undecorated = window->Cardinals("_NET_FRAME_EXTENTS") != before) &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(50ms);
        if (!undecorated) {
            ASSERT_TRUE(window->Xdotool({"key", "Escape"}).Succeeded());
        }
    }
    ASSERT_TRUE(undecorated) << window->Describe();
    ExpectPinnedAfterwards();
}

TEST_F(FrameChanges, FullscreenRequestKeepsTheOuterSize) {
    // openbox takes the frame away for fullscreen; once the window's limits allow for that,
    // a window of fixed size may also be let out of fullscreen again. Either way it stays
    // 140 x 200 outside.
    ASSERT_TRUE(AddWmState(desktop, *window, "_NET_WM_STATE_FULLSCREEN"));
    std::this_thread::sleep_for(1s);
    ExpectPinnedAfterwards();
}

} // namespace
} // namespace e2e
