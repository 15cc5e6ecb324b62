/*
 * Holds one X connection for the object's lifetime and, on each capture, copies the root window
 * into a packed image, three bytes a pixel, top row first.
 */
#include "Screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace bench {

Screen::Screen(const std::string& display) : m_display(XOpenDisplay(display.c_str())) {
    if (m_display == nullptr)
        throw std::runtime_error("cannot open display " + display);
}

// The constructor throws when the display does not open, so the connection is never null here.
Screen::~Screen() {
    XCloseDisplay(m_display);
}

e2e::Image Screen::Capture() const {
    const Window root = DefaultRootWindow(m_display);
    const int screen = DefaultScreen(m_display);
    const int width = DisplayWidth(m_display, screen);
    const int height = DisplayHeight(m_display, screen);
    XImage* shot =
        XGetImage(m_display, root, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (shot == nullptr)
        throw std::runtime_error("XGetImage failed");
    e2e::Image image;
    image.width = width;
    image.height = height;
    image.rgb.resize(std::size_t(width) * std::size_t(height) * 3);
    std::uint8_t* out = image.rgb.data();
    // Pixels of 32 bits, low byte first, are read straight from memory as integers; other layouts
    // take a slower XGetPixel call each.
    const bool direct = shot->bits_per_pixel == 32 && shot->byte_order == LSBFirst;
    for (int y = 0; y < height; ++y) {
        // Rows lie bytes_per_line apart, which may include padding beyond the pixels.
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(shot->data + y * shot->bytes_per_line);
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = direct ? row[x] : XGetPixel(shot, x, y);
            *out++ = std::uint8_t((pixel & shot->red_mask) >> 16);
            *out++ = std::uint8_t((pixel & shot->green_mask) >> 8);
            *out++ = std::uint8_t(pixel & shot->blue_mask);
        }
    }
    // Frees the pixel data together with the XImage.
    XDestroyImage(shot);
    return image;
}

} // namespace bench
