#include "DesktopSession.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <signal.h>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace e2e {

namespace fs = std::filesystem;

namespace {

fs::path MakeSessionDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/solvaret-e2e-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
    return pattern;
}

// Polls check every 50 ms until it holds or timeout has passed.
template <class Check> bool PollFor(std::chrono::milliseconds timeout, Check check) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (check())
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(50ms);
    }
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

const char* Name(SoundServer server) {
    return server == SoundServer::PipeWire ? "PipeWire" : "PulseAudio";
}

void UseSessionSound(const DesktopSession& desktop, const std::vector<const char*>& names) {
    for (const char* name : names) {
        if (const auto value = desktop.Env().Get(name))
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    unsetenv("PULSE_SERVER");
}

DesktopSession::DesktopSession(const SessionOptions& options)
    : m_dir(MakeSessionDir()), m_env(Environment::Inherited()) {
    try {
        for (const char* sub : {"runtime", "config", "home"})
            fs::create_directory(m_dir / sub);
        fs::permissions(m_dir / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        m_env.Set("XDG_RUNTIME_DIR", (m_dir / "runtime").string());
        m_env.Set("XDG_CONFIG_HOME", ConfigHome().string());
        m_env.Set("HOME", (m_dir / "home").string());
        // The program's own data (answer mode's record) stays in the session too.
        m_env.Set("XDG_DATA_HOME", (m_dir / "home" / "data").string());
        m_env.Set("LC_ALL", "C.UTF-8");
        for (const char* name :
             {"DISPLAY", "WAYLAND_DISPLAY", "PULSE_SERVER", "PULSE_SINK",
              "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR",
              "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_ENABLE_HIGHDPI_SCALING",
              "SESSION_MANAGER", "XDG_SESSION_TYPE", "PIPEWIRE_REMOTE", "PIPEWIRE_RUNTIME_DIR"})
            m_env.Unset(name);
        if (options.screen == Screen::Xvfb) {
            StartX(options.screenWidth, options.screenHeight);
            StartWindowManager();
        } else if (options.screen == Screen::Weston) {
            StartWeston();
        }
        m_server = options.sound;
        if (m_server == SoundServer::PipeWire)
            StartBus();
        StartSoundServer();
    } catch (...) {
        StopAll();
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
        throw;
    }
}

DesktopSession::~DesktopSession() {
    StopAll();
    if (!m_keep && std::getenv("SOLVARET_E2E_KEEP") == nullptr) {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
}

void DesktopSession::StopAll() {
    ContinueSoundServer(); // a stopped server would take its grace time to end
    m_recorder.Stop();
    m_pulseServer.Stop();
    m_sessionManager.Stop();
    m_sound.Stop();
    m_bus.Stop();
    m_wm.Stop();
    m_x.Stop();
}

StartOptions DesktopSession::Logged(const std::string& name) const {
    return {.cwd = {},
            .outputPath = (m_dir / (name + ".out")).string(),
            .errorPath = (m_dir / (name + ".err")).string()};
}

RunResult DesktopSession::Run(const std::vector<std::string>& argv,
                              std::chrono::milliseconds timeout) const {
    return e2e::Run(argv, m_env, timeout);
}

// Xvfb picks a free display itself and writes its number to fd 3 once it accepts clients.
void DesktopSession::StartX(int width, int height) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
    StartOptions options = Logged("xvfb");
    options.passFd = fds[1];
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    m_x =
        Process({"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
                m_env, options);
    close(fds[1]);
    std::string number;
    const auto until = std::chrono::steady_clock::now() + 15s;
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char c[16];
        const ssize_t n = read(fds[0], c, sizeof c);
        if (n <= 0)
            break;
        number.append(c, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos)
        throw std::runtime_error("Xvfb did not start: " + ReadAll(m_dir / "xvfb.err"));
    m_display = ":" + number.substr(0, number.find('\n'));
    m_env.Set("DISPLAY", m_display);
}

// openbox with its system-wide configuration; ready once it names itself on the root window.
void DesktopSession::StartWindowManager() {
    m_wm = Process({"openbox", "--sm-disable"}, m_env, Logged("openbox"));
    const bool up = PollFor(10s, [&] {
        return Run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).output.find("window id") !=
               std::string::npos;
    });
    if (!up)
        throw std::runtime_error("openbox did not start: " + ReadAll(m_dir / "openbox.err"));
}

// weston's headless backend with XWayland, on a socket in the session's runtime folder; its
// log names the X display, which XWayland serves from the first client on.
void DesktopSession::StartWeston() {
    m_wayland = "wayland-solvaret";
    const fs::path log = m_dir / "weston.log";
    m_x = Process({"weston", "--backend=headless-backend.so", "--socket=" + m_wayland, "--xwayland",
                   "--idle-time=0", "--log=" + log.string()},
                  m_env, Logged("weston"));
    std::string display;
    const bool up = PollFor(15s, [&] {
        const std::string text = ReadAll(log);
        const std::string mark = "xserver listening on display ";
        const auto at = text.find(mark);
        if (at == std::string::npos || !fs::exists(m_dir / "runtime" / m_wayland))
            return false;
        display = text.substr(at + mark.size(), text.find('\n', at) - at - mark.size());
        return true;
    });
    if (!up)
        throw std::runtime_error("weston did not start: " + ReadAll(log) +
                                 ReadAll(m_dir / "weston.err"));
    m_display = display;
    m_env.Set("DISPLAY", m_display);
    m_env.Set("WAYLAND_DISPLAY", m_wayland);
    m_env.Set("XDG_SESSION_TYPE", "wayland"); // as a desktop's Wayland session says
}

// A private PulseAudio whose only sink is the null sink "cap".
void DesktopSession::StartPulseAudio() {
    m_sound =
        Process({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                 "--log-target=stderr", "-L", "module-native-protocol-unix", "-L",
                 "module-null-sink sink_name=cap rate=48000"},
                m_env, Logged("pulseaudio"));
    if (!PollFor(10s, [&] { return Run({"pactl", "info"}).Succeeded(); }))
        throw std::runtime_error("PulseAudio did not start: " + ReadAll(m_dir / "pulseaudio.err"));
    if (!Run({"pactl", "set-default-sink", "cap"}).Succeeded())
        throw std::runtime_error("pactl set-default-sink cap failed");
}

// PipeWire as a desktop runs it: a session bus of its own (StartBus), the server, WirePlumber
// as the session manager and PipeWire's PulseAudio server; then the null sink "cap", as above.
void DesktopSession::StartBus() {
    const fs::path bus = m_dir / "runtime" / "bus";
    m_bus = Process({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                     "--address=unix:path=" + bus.string()},
                    m_env, Logged("dbus"));
    if (!PollFor(10s, [&] { return fs::exists(bus); }))
        throw std::runtime_error("dbus-daemon did not start: " + ReadAll(m_dir / "dbus.err"));
    m_env.Set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + bus.string());
}

void DesktopSession::StartPipeWire() {
    m_sound = Process({"pipewire"}, m_env, Logged("pipewire"));
    if (!PollFor(10s, [&] { return fs::exists(m_dir / "runtime" / "pipewire-0"); }))
        throw std::runtime_error("PipeWire did not start: " + ReadAll(m_dir / "pipewire.err"));
    m_sessionManager = Process({"wireplumber"}, m_env, Logged("wireplumber"));
    // The folder of the PulseAudio socket comes first: pactl below makes it too, and
    // pipewire-pulse gives up when the folder appears between its look and its mkdir.
    fs::create_directory(m_dir / "runtime" / "pulse");
    fs::permissions(m_dir / "runtime" / "pulse", fs::perms::owner_all);
    m_pulseServer = Process({"pipewire-pulse"}, m_env, Logged("pipewire-pulse"));
    const bool up = PollFor(15s, [&] {
        return Run({"pactl", "info"}).output.find("PipeWire") != std::string::npos;
    });
    if (!up)
        throw std::runtime_error("pipewire-pulse did not start: " +
                                 ReadAll(m_dir / "pipewire-pulse.err"));
    if (!Run({"pactl", "load-module", "module-null-sink", "sink_name=cap", "rate=48000"})
             .Succeeded())
        throw std::runtime_error("pactl load-module module-null-sink failed");
    const bool sink = PollFor(10s, [&] {
        return Run({"pactl", "set-default-sink", "cap"}).Succeeded() &&
               Run({"pactl", "get-default-sink"}).output == "cap\n";
    });
    if (!sink)
        throw std::runtime_error("the null sink cap did not become the default: " +
                                 ReadAll(m_dir / "wireplumber.err"));
}

void DesktopSession::KillSoundServer() {
    m_recorder.Stop();
    for (Process* server : {&m_pulseServer, &m_sessionManager, &m_sound}) {
        if (server->Running())
            kill(server->Pid(), SIGKILL);
        server->Stop();
    }
}

void DesktopSession::StopSoundServer() {
    if (m_sound.Running())
        kill(m_sound.Pid(), SIGSTOP);
}

void DesktopSession::ContinueSoundServer() {
    if (m_sound.Running())
        kill(m_sound.Pid(), SIGCONT);
}

void DesktopSession::StartSoundServer() {
    if (m_server == SoundServer::PipeWire) {
        StartPipeWire();
        StartRecorder(kGraphNeutralLatency);
    } else {
        StartPulseAudio();
        StartRecorder(kLowLatency);
    }
}

// parec records the null sink's monitor from before anything plays, `latency` behind it.
void DesktopSession::StartRecorder(std::chrono::milliseconds latency) {
    StartOptions options = Logged("recorder");
    options.outputPath = (m_dir / "cap.raw").string();
    m_recorder =
        Process({"parec", "-d", "cap.monitor", "--format=s16le", "--rate=48000", "--channels=1",
                 "--raw", "--latency-msec=" + std::to_string(latency.count())},
                m_env, options);
    const bool recording = PollFor(10s, [&] {
        return !Run({"pactl", "list", "short", "source-outputs"}).output.empty();
    });
    if (!recording)
        throw std::runtime_error("parec did not connect: " + ReadAll(m_dir / "recorder.err"));
}

std::vector<std::int16_t> DesktopSession::RecordedSamples(std::size_t from) const {
    return ReadSamples(m_dir / "cap.raw", from);
}

std::vector<std::int16_t> ReadSamples(const fs::path& raw, std::size_t from) {
    std::ifstream in(raw, std::ios::binary);
    if (!in.seekg(static_cast<std::streamoff>(from * 2)))
        return {};
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::int16_t> samples(bytes.size() / 2);
    if (!samples.empty()) // nothing recorded yet: no buffer to copy into
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

std::size_t DesktopSession::RecordedCount() const {
    std::error_code error;
    const std::uintmax_t bytes = fs::file_size(m_dir / "cap.raw", error);
    return error ? 0 : static_cast<std::size_t>(bytes / 2);
}

} // namespace e2e
