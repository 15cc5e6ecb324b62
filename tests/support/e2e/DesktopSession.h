// A private desktop for end-to-end runs: an X server (Xvfb) on a display it picks itself, the
// openbox window manager on it, and a PulseAudio server whose default sink is a null sink
// "cap", whose monitor is recorded from the start (s16le, 48000 Hz, mono).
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

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

class DesktopSession {
public:
    DesktopSession();
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // The environment for programs in the session: DISPLAY, XDG_RUNTIME_DIR, XDG_CONFIG_HOME
    // and HOME of the session, UTF-8 locale, no Wayland, no outer sound server or D-Bus, Qt on
    // xcb at scale 1.
    const Environment& Env() const { return m_env; }
    const std::string& Display() const { return m_display; }
    const std::filesystem::path& Dir() const { return m_dir; }
    std::filesystem::path ConfigHome() const { return m_dir / "config"; }

    // Keeps the session's folder after the end, for a look at what went wrong.
    void KeepFolder() { m_keep = true; }

    // Every sample recorded from the null sink's monitor so far.
    std::vector<std::int16_t> RecordedSamples() const;
    static constexpr int kSampleRate = 48000;

    // Runs a command in the session (xprop, xdotool ...), capturing its output.
    RunResult Run(const std::vector<std::string>& argv,
                  std::chrono::milliseconds timeout = 10s) const;

private:
    void StartX();
    void StartWindowManager();
    void StartSoundServer();
    StartOptions Logged(const std::string& name) const;

    std::filesystem::path m_dir;
    Environment m_env;
    std::string m_display;
    bool m_keep = false;
    Process m_x, m_wm, m_sound, m_recorder;
};

} // namespace e2e
