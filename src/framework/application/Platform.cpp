#include "Platform.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace afx {

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The value after a Qt option such as -platform or -display (one or two dashes).
std::string QtOption(int argc, char** argv, std::string_view name) {
    for (int i = 1; i + 1 < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--") {
            break;
        }
        if (arg.starts_with("--")) {
            arg.remove_prefix(1);
        }
        if (arg.size() == name.size() + 1 && arg[0] == '-' && arg.substr(1) == name) {
            return argv[i + 1];
        }
    }
    return {};
}

bool XServerAnswers(const std::string& display) {
    if (display.empty()) {
        return false;
    }
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    const bool up = xcb_connection_has_error(c) == 0;
    xcb_disconnect(c);
    return up;
}

// The compositor's socket, where the Wayland client library looks for it.
bool WaylandAnswers() {
    std::string name = Env("WAYLAND_DISPLAY");
    if (name.empty()) {
        name = "wayland-0";
    }
    if (name[0] != '/') {
        const std::string runtime = Env("XDG_RUNTIME_DIR");
        if (runtime.empty()) {
            return false;
        }
        name = runtime + "/" + name;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const bool up = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return up;
}

// Plugin names of a platform choice such as "wayland;xcb" or "xcb:option".
std::vector<std::string> PluginNames(const std::string& choice) {
    std::vector<std::string> names;
    std::string_view rest = choice;
    while (!rest.empty()) {
        const size_t end = rest.find(';');
        const std::string_view entry = rest.substr(0, end);
        names.emplace_back(entry.substr(0, entry.find(':')));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return names;
}

} // namespace

bool ChooseWindowSystem(int argc, char** argv) {
    std::string chosen = QtOption(argc, argv, "platform");
    if (chosen.empty()) {
        chosen = Env("QT_QPA_PLATFORM");
    }
    std::string display = QtOption(argc, argv, "display");
    if (display.empty()) {
        display = Env("DISPLAY");
    }
    bool reachable = false;
    if (chosen.empty()) {
        if (XServerAnswers(display)) {
            setenv("QT_QPA_PLATFORM", "xcb", 1);
            reachable = true;
        } else if (WaylandAnswers()) {
            setenv("QT_QPA_PLATFORM", "wayland", 1);
            reachable = true;
        }
    } else {
        for (const std::string& name : PluginNames(chosen)) {
            if (name == "xcb") {
                reachable = reachable || XServerAnswers(display);
            } else if (name.starts_with("wayland")) {
                reachable = reachable || WaylandAnswers();
            } else {
                reachable = true; // offscreen, vnc and the like need nothing to answer
            }
        }
    }
    if (!reachable) {
        PrintNoWindowSystem();
    }
    return reachable;
}

void PrintNoWindowSystem() {
    std::fputs(reinterpret_cast<const char*>(
                   u8"ウィンドウ システムに接続できないため、起動できません。\n"),
               stderr);
    std::fflush(stderr);
}

void ReportWindowSystemLimits() {
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        std::fputs(reinterpret_cast<const char*>(
                       u8"Wayland のセッションのため、ウィンドウを常に手前に表示できません。\n"),
                   stderr);
    }
}

} // namespace afx
