#include "XWindow.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace e2e {

namespace {

// The value part of one line of xprop output ("NAME = a, b, c"), split at ", ".
std::optional<std::vector<std::string>> PropValues(const std::string& output) {
    const auto eq = output.find(" = ");
    if (eq == std::string::npos)
        return std::nullopt;
    std::string rest = output.substr(eq + 3);
    while (!rest.empty() && (rest.back() == '\n' || rest.back() == ' '))
        rest.pop_back();
    std::vector<std::string> values;
    std::size_t start = 0;
    for (;;) {
        const auto comma = rest.find(", ", start);
        values.push_back(rest.substr(start, comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 2;
    }
    return values;
}

// "  Width: 138" and the like in xwininfo's output.
std::optional<std::string> Field(const std::string& output, const std::string& label) {
    const auto at = output.find(label + ":");
    if (at == std::string::npos)
        return std::nullopt;
    std::istringstream in(output.substr(at + label.size() + 1));
    std::string value;
    in >> value;
    return value;
}

int IntField(const std::string& output, const std::string& label) {
    const auto value = Field(output, label);
    if (!value)
        throw std::runtime_error("xwininfo gave no " + label + ":\n" + output);
    return std::stoi(*value);
}

// Binary PPM (P6, maxval 255) as ImageMagick writes it, comment lines included.
Image ParsePpm(const std::string& data) {
    std::size_t at = 0;
    const auto token = [&] {
        for (;;) {
            while (at < data.size() && std::isspace(static_cast<unsigned char>(data[at])))
                ++at;
            if (at < data.size() && data[at] == '#')
                at = data.find('\n', at);
            else
                break;
        }
        const std::size_t start = at;
        while (at < data.size() && !std::isspace(static_cast<unsigned char>(data[at])))
            ++at;
        return data.substr(start, at - start);
    };
    const std::string magic = token();
    Image image;
    image.width = std::atoi(token().c_str());
    image.height = std::atoi(token().c_str());
    const int maxval = std::atoi(token().c_str());
    ++at; // the one white-space byte before the pixels
    if (magic != "P6" || maxval != 255 || image.width <= 0 || image.height <= 0)
        throw std::runtime_error("not an 8-bit binary PPM picture: " + data.substr(0, 40));
    image.rgb.resize(static_cast<std::size_t>(image.width) * image.height * 3);
    if (at + image.rgb.size() > data.size())
        throw std::runtime_error("PPM picture cut short");
    std::memcpy(image.rgb.data(), data.data() + at, image.rgb.size());
    return image;
}

} // namespace

int Image::Luma(int x, int y) const {
    if (!Contains(x, y))
        return 255;
    const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
    return (299 * rgb[at] + 587 * rgb[at + 1] + 114 * rgb[at + 2]) / 1000;
}

Image Image::Crop(int x0, int y0, int w, int h) const {
    Image part{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 3, 255)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (Contains(x0 + x, y0 + y))
                for (int c = 0; c < 3; ++c)
                    part.rgb[(static_cast<std::size_t>(y) * w + x) * 3 + c] =
                        rgb[(static_cast<std::size_t>(y0 + y) * width + x0 + x) * 3 + c];
    return part;
}

void Image::Save(const std::string& path) const {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << ' ' << height << "\n255\n";
    out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
}

// xwd now and then fails with BadMatch on X_GetImage of the root window while windows come
// and go; a second try then works.
void KeepPictures(DesktopSession& desktop, const std::vector<Image>& pictures) {
    for (std::size_t i = 0; i < pictures.size(); ++i)
        pictures[i].Save((desktop.Dir() / ("seen-" + std::to_string(i) + ".ppm")).string());
    desktop.KeepFolder();
    std::cerr << "pictures kept in " << desktop.Dir() << "\n";
}

Image CaptureScreen(const DesktopSession& desktop) {
    const std::string errors = (desktop.Dir() / "screenshot.err").string();
    RunResult shot;
    for (int attempt = 0; attempt < 3 && !shot.Succeeded(); ++attempt)
        shot = desktop.Run({"sh", "-c",
                            "xwd -root -silent 2>\"$1\" | convert xwd:- -depth 8 ppm:- 2>>\"$1\"",
                            "sh", errors});
    if (!shot.Succeeded()) {
        std::ifstream in(errors);
        throw std::runtime_error("screenshot failed, " + DescribeStatus(shot.status) + ": " +
                                 std::string(std::istreambuf_iterator<char>(in), {}));
    }
    return ParsePpm(shot.output);
}

std::optional<XWindow>
XWindow::WaitForWindowWhere(const DesktopSession& desktop, pid_t pid,
                            std::chrono::milliseconds timeout,
                            const std::function<bool(const XWindow&)>& check) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    do {
        const RunResult found =
            desktop.Run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)});
        std::istringstream ids(found.output);
        std::string id;
        while (ids >> id) {
            XWindow window(desktop, id);
            if (check(window))
                return window;
        }
        std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < until);
    return std::nullopt;
}

std::optional<XWindow> XWindow::WaitForWindowOf(const DesktopSession& desktop, pid_t pid,
                                                std::chrono::milliseconds timeout) {
    return WaitForWindowWhere(desktop, pid, timeout, [](const XWindow& window) {
        return window.GetGeometry().viewable && window.Extents().has_value();
    });
}

std::optional<XWindow> XWindow::WaitForCaptioned(const DesktopSession& desktop, pid_t pid,
                                                 const std::string& caption,
                                                 std::chrono::milliseconds timeout) {
    return WaitForWindowWhere(desktop, pid, timeout, [&caption](const XWindow& window) {
        return window.Utf8Property("_NET_WM_NAME") == caption;
    });
}

std::string XWindow::Prop(const std::vector<std::string>& options, const std::string& name) const {
    std::vector<std::string> argv{"xprop", "-id", m_id, "-notype"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(name);
    return m_desktop.Run(argv).output;
}

std::optional<std::string> XWindow::Utf8Property(const std::string& name) const {
    const auto bytes = PropValues(Prop({"-f", name, "8x"}, name));
    if (!bytes)
        return std::nullopt;
    std::string text;
    for (const std::string& byte : *bytes)
        text.push_back(static_cast<char>(std::stoi(byte, nullptr, 16)));
    return text;
}

std::vector<std::string> XWindow::Atoms(const std::string& name) const {
    return PropValues(Prop({}, name)).value_or(std::vector<std::string>{});
}

std::vector<long> XWindow::Cardinals(const std::string& name) const {
    std::vector<long> numbers;
    const std::string output = Prop({"-f", name, "32c"}, name);
    for (const std::string& value : PropValues(output).value_or(std::vector<std::string>{}))
        numbers.push_back(std::stol(value));
    return numbers;
}

std::optional<std::string> XWindow::TransientFor() const {
    // "WM_TRANSIENT_FOR: window id # 0x1a00003"
    const std::string output = Prop({}, "WM_TRANSIENT_FOR");
    const auto hash = output.find("# 0x");
    if (hash == std::string::npos)
        return std::nullopt;
    return std::to_string(std::stoul(output.substr(hash + 2), nullptr, 16));
}

Geometry XWindow::GetGeometry() const {
    const RunResult info = m_desktop.Run({"xwininfo", "-id", m_id});
    if (!info.Succeeded())
        return {};
    return {IntField(info.output, "Absolute upper-left X"),
            IntField(info.output, "Absolute upper-left Y"), IntField(info.output, "Width"),
            IntField(info.output, "Height"),
            Field(info.output, "Map State").value_or("") == "IsViewable"};
}

std::optional<FrameExtents> XWindow::Extents() const {
    const std::vector<long> e = Cardinals("_NET_FRAME_EXTENTS");
    if (e.size() != 4)
        return std::nullopt;
    return FrameExtents{static_cast<int>(e[0]), static_cast<int>(e[1]), static_cast<int>(e[2]),
                        static_cast<int>(e[3])};
}

std::pair<int, int> XWindow::OuterSize() const {
    const Geometry g = GetGeometry();
    const FrameExtents e = Extents().value_or(FrameExtents{});
    return {g.width + e.left + e.right, g.height + e.top + e.bottom};
}

std::pair<int, int> XWindow::PollOuterSize(std::pair<int, int> size, std::chrono::milliseconds span,
                                           bool untilSize) const {
    const auto until = std::chrono::steady_clock::now() + span;
    std::pair<int, int> seen;
    do {
        seen = OuterSize();
        if ((seen == size) == untilSize)
            return seen;
        std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < until);
    return seen;
}

Image XWindow::Capture() const {
    const Geometry g = GetGeometry();
    return CaptureScreen(m_desktop).Crop(g.x, g.y, g.width, g.height);
}

std::string XWindow::Describe() const {
    std::string text = m_desktop.Run({"xwininfo", "-id", m_id}).output;
    return text + m_desktop
                      .Run({"xprop", "-id", m_id, "_NET_FRAME_EXTENTS", "_NET_WM_STATE",
                            "WM_NORMAL_HINTS", "_NET_WM_ALLOWED_ACTIONS"})
                      .output;
}

RunResult XWindow::Xdotool(std::vector<std::string> args, std::chrono::milliseconds timeout) const {
    for (std::string& arg : args)
        if (arg == "%w")
            arg = m_id;
    args.insert(args.begin(), "xdotool");
    return m_desktop.Run(args, timeout);
}

namespace {
// Polls the window's geometry until it passes check; false if it does not within timeout.
bool WaitForGeometry(const XWindow& window, std::chrono::milliseconds timeout,
                     const std::function<bool(const Geometry&)>& check) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!check(window.GetGeometry())) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}
} // namespace

bool XWindow::Minimize(std::chrono::milliseconds timeout) const {
    return Xdotool({"windowminimize", "--sync", "%w"}).Succeeded() &&
           WaitForGeometry(*this, timeout, [](const Geometry& g) { return !g.viewable; });
}

bool XWindow::Restore(const Geometry& before, std::chrono::milliseconds timeout) const {
    return Xdotool({"windowactivate", "--sync", "%w"}).Succeeded() &&
           WaitForGeometry(*this, timeout, [&before](const Geometry& g) {
               return g.viewable && g.x == before.x && g.y == before.y && g.width == before.width &&
                      g.height == before.height;
           });
}

bool XWindow::PressKey(const std::string& key, std::chrono::milliseconds timeout) const {
    return Xdotool({"windowactivate", "--sync", "%w"}, timeout).Succeeded() &&
           Xdotool({"key", key}).Succeeded();
}

} // namespace e2e
