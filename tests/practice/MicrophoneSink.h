// The tests' microphone on a private sound server (PulseAudio, or PipeWire's PulseAudio server):
// a null sink "mic" whose monitor "mic.monitor" is the default source, kept running by a silent
// stream as a real microphone runs (an idle null sink's monitor delivers nothing).
//
// The monitor is the default once the server names it so ("pactl get-default-source"); on
// PipeWire the default is the session manager's to keep, so it is set again for a while, as the
// session does for its own sink, should the manager not have taken it yet.
//
// A null sink that starts playing renders its first block at its longest latency (about two
// seconds) before the stream's own latency takes over, and its monitor delivers nothing to a
// recorder meanwhile: a note played then is lost before any program hears it. So the sink is
// ready only once its monitor delivers.
#pragma once

#include "DesktopSession.h"

#include <string>
#include <thread>

namespace listen_test {

// Waits until a null sink's monitor delivers sound (its sink started playing); whether it did
// within 8 s.
inline bool Delivers(const e2e::DesktopSession& desktop, const std::string& monitor) {
    return desktop
        .Run({"sh", "-c",
              "timeout 8 parec -d " + monitor +
                  " --latency-msec=10 --raw | head -c 64 | wc -c | grep -qx 64"},
             std::chrono::seconds(10))
        .Succeeded();
}

// Loads the sink, makes its monitor the default source, starts the silent stream (in
// `silence`) and waits until the monitor delivers; whether all went well.
inline bool AddMicrophone(const e2e::DesktopSession& desktop, e2e::Process& silence) {
    if (!desktop.Run({"pactl", "load-module", "module-null-sink", "sink_name=mic", "rate=48000"})
             .Succeeded())
        return false;
    for (int i = 0;; ++i) {
        if (desktop.Run({"pactl", "set-default-source", "mic.monitor"}).Succeeded() &&
            desktop.Run({"pactl", "get-default-source"}).output == "mic.monitor\n")
            break;
        if (i == 100)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    silence = e2e::Process({"sh", "-c",
                            "exec pacat -p -d mic --latency-msec=10 --raw --format=s16le "
                            "--rate=48000 --channels=1 </dev/zero"},
                           desktop.Env());
    return Delivers(desktop, "mic.monitor");
}

} // namespace listen_test
