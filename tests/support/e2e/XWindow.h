// What the X server and the window manager say about a top-level window, read with the
// standard X tools (xprop, xwininfo, xdotool, xwd + ImageMagick) inside a DesktopSession.
#pragma once

#include "DesktopSession.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// An RGB picture, 8 bits per channel, row by row.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    // 0 (black) to 255 (white); outside the picture counts as white.
    int Luma(int x, int y) const;
    bool Dark(int x, int y) const { return Luma(x, y) < 96; }
    Image Crop(int x, int y, int w, int h) const;
    // Writes a binary PPM, for looking at a failure.
    void Save(const std::string& path) const;
};

// The whole screen, as xwd sees it.
Image CaptureScreen(const DesktopSession& desktop);

// After a failure: writes pictures as seen-0.ppm, seen-1.ppm, ... into the session's folder and
// keeps the folder, saying where on standard error.
void KeepPictures(DesktopSession& desktop, const std::vector<Image>& pictures);

struct Geometry {
    int x = 0, y = 0; // absolute position of the client area
    int width = 0, height = 0;
    bool viewable = false;
};

struct FrameExtents {
    int left = 0, right = 0, top = 0, bottom = 0;
};

class XWindow {
public:
    XWindow(const DesktopSession& desktop, std::string id)
        : m_desktop(desktop), m_id(std::move(id)) {}

    // The mapped top-level window of a process (by _NET_WM_PID), once it has one.
    static std::optional<XWindow> WaitForWindowOf(const DesktopSession& desktop, pid_t pid,
                                                  std::chrono::milliseconds timeout);

    // The first mapped window of a process that passes check, polled until timeout.
    static std::optional<XWindow>
    WaitForWindowWhere(const DesktopSession& desktop, pid_t pid, std::chrono::milliseconds timeout,
                       const std::function<bool(const XWindow&)>& check);

    // The first mapped window of a process whose _NET_WM_NAME is caption.
    static std::optional<XWindow> WaitForCaptioned(const DesktopSession& desktop, pid_t pid,
                                                   const std::string& caption,
                                                   std::chrono::milliseconds timeout);

    const std::string& Id() const { return m_id; }
    // A UTF8_STRING property such as _NET_WM_NAME, decoded from its bytes; nothing if unset.
    std::optional<std::string> Utf8Property(const std::string& name) const;
    // The atom names of an ATOM list property such as _NET_WM_STATE.
    std::vector<std::string> Atoms(const std::string& name) const;
    // The numbers of a CARDINAL list property.
    std::vector<long> Cardinals(const std::string& name) const;
    // The window this one is transient for (WM_TRANSIENT_FOR), by id as xdotool writes it; a
    // dialog opened over another window names that window.
    std::optional<std::string> TransientFor() const;
    Geometry GetGeometry() const;
    // _NET_FRAME_EXTENTS; nothing while the window manager has not set them.
    std::optional<FrameExtents> Extents() const;
    // Client area plus frame extents: the outer size on screen.
    std::pair<int, int> OuterSize() const;
    // The outer size, polled for up to span: the first that is (untilSize) or is not (otherwise)
    // size, else the last one seen.
    std::pair<int, int> PollOuterSize(std::pair<int, int> size, std::chrono::milliseconds span,
                                      bool untilSize) const;
    // The client area's pixels, cut out of a screenshot.
    Image Capture() const;
    // Geometry, frame, state and size hints as xwininfo and xprop give them, for failure
    // messages.
    std::string Describe() const;
    // Asks the window manager to minimize the window and waits until the window is no longer
    // viewable; false if it still is after timeout.
    bool Minimize(std::chrono::milliseconds timeout) const;
    // Activates the window, restoring it when minimized, and waits until it is viewable where it
    // was (`before`, its geometry before it was minimized): the window manager may animate the
    // restore after the window is active and even after it is viewable. False if it is not back
    // after timeout.
    bool Restore(const Geometry& before, std::chrono::milliseconds timeout) const;
    // Runs xdotool with the given arguments, "%w" standing for this window's id; killed after
    // timeout.
    RunResult Xdotool(std::vector<std::string> args,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // Activates the window and presses and releases key in it, both through the X server's
    // keyboard. (xdotool's "key --window" picks the way per event: a press that closes the
    // window has its release sent to the closed window, and the key stays down in the server,
    // repeating into whatever window is focused next.) False when the window was not active
    // within timeout, as a window that a modal one in front of it blocks.
    bool PressKey(const std::string& key,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

private:
    std::string Prop(const std::vector<std::string>& options, const std::string& name) const;

    const DesktopSession& m_desktop;
    std::string m_id;
};

} // namespace e2e
