// A private desktop for end-to-end runs: an X server (Xvfb) on a display it picks itself, the
// openbox window manager on it, and a PulseAudio server whose default sink is a null sink
// "cap", whose monitor is recorded from the start (s16le, 48000 Hz, mono).
//
// SessionOptions choose another screen (a Wayland compositor, weston's headless backend, with
// XWayland on a display of its own; or none) and another sound server (PipeWire with
// WirePlumber and its PulseAudio server, on a private D-Bus session bus; the same null sink).
//
// Everything lives in a fresh folder of its own (XDG_RUNTIME_DIR, XDG_CONFIG_HOME, HOME, logs,
// recording), removed at the end unless SOLVARET_E2E_KEEP is set or KeepFolder was called.
// Each process is stopped by its own id when the session goes away, in the reverse order of
// starting, and is killed should the test process die first.
//
//     e2e::DesktopSession desktop;            // throws std::runtime_error if anything fails
//     e2e::Process app({"./solvaret"}, desktop.Env(), {.cwd = "..."});
//     desktop.RecordedSamples();              // what reached the sink so far
#pragma once

#include "Process.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

enum class Screen { Xvfb, Weston, None };
enum class SoundServer { PulseAudio, PipeWire };

struct SessionOptions {
    Screen screen = Screen::Xvfb;
    SoundServer sound = SoundServer::PulseAudio;
    // Xvfb's screen, in pixels.
    int screenWidth = 1024;
    int screenHeight = 768;
};

// "PulseAudio" or "PipeWire", for test names and messages.
const char* Name(SoundServer server);

class DesktopSession {
public:
    explicit DesktopSession(const SessionOptions& options = {});
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // The environment for programs in the session: DISPLAY, XDG_RUNTIME_DIR, XDG_CONFIG_HOME
    // and HOME of the session, UTF-8 locale, no outer sound server or D-Bus, Qt at scale 1 on
    // no platform chosen; WAYLAND_DISPLAY only under weston, DBUS_SESSION_BUS_ADDRESS only
    // with PipeWire.
    const Environment& Env() const { return m_env; }
    const std::string& Display() const { return m_display; }
    const std::filesystem::path& Dir() const { return m_dir; }
    std::filesystem::path ConfigHome() const { return m_dir / "config"; }

    // Keeps the session's folder after the end, for a look at what went wrong.
    void KeepFolder() { m_keep = true; }

    // The samples recorded from the null sink's monitor so far, from sample number `from` on
    // (none when fewer were recorded), read from the file without the part before it.
    std::vector<std::int16_t> RecordedSamples(std::size_t from = 0) const;
    // How many samples were recorded so far, without reading them.
    std::size_t RecordedCount() const;
    static constexpr int kSampleRate = 48000;

    // The sound server going away as a crash would (SIGKILL), and starting again on the same
    // socket; the recording then starts afresh with the new server. On PipeWire the server, its
    // session manager and its PulseAudio server go and come back together, the bus stays.
    void KillSoundServer();
    void StartSoundServer();
    // The sound server stopped (SIGSTOP), as a server that hangs: its socket takes connections
    // and nothing answers them; then let go on (SIGCONT). A stopped server is let go on before
    // the session ends.
    void StopSoundServer();
    void ContinueSoundServer();
    pid_t SoundServerPid() const { return m_sound.Pid(); }

    // Runs a command in the session (xprop, xdotool ...), capturing its output.
    RunResult Run(const std::vector<std::string>& argv,
                  std::chrono::milliseconds timeout = 10s) const;

private:
    void StartX(int width, int height);
    void StartWindowManager();
    void StartWeston();
    void StartPulseAudio();
    void StartBus();
    void StartPipeWire();
    // The recorder's latency. PulseAudio gives each stream its own, and 20 ms keeps the
    // recording close behind the sink. On PipeWire the smallest latency a stream asks for
    // sets the period of the whole graph: the recorder asks for more than the program's stream
    // does (50 ms), so the graph runs at the period the program itself brings about.
    static constexpr std::chrono::milliseconds kLowLatency{20}, kGraphNeutralLatency{100};
    void StartRecorder(std::chrono::milliseconds latency);
    void StopAll();
    StartOptions Logged(const std::string& name) const;

    std::filesystem::path m_dir;
    Environment m_env;
    std::string m_display;
    std::string m_wayland;
    SoundServer m_server = SoundServer::PulseAudio;
    bool m_keep = false;
    // Stopped in the reverse order of starting.
    Process m_x, m_wm, m_bus, m_sound, m_sessionManager, m_pulseServer, m_recorder;
};

// The samples of a recording (s16le, as parec writes it) from sample number `from` on.
std::vector<std::int16_t> ReadSamples(const std::filesystem::path& raw, std::size_t from = 0);

// Points this process's own sound-server clients at the session: each of `names` set to its
// value in the session's environment, or removed where the session has none, and PULSE_SERVER
// removed.
void UseSessionSound(const DesktopSession& desktop, const std::vector<const char*>& names);

} // namespace e2e
