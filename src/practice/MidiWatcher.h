// One MIDI system (the ALSA sequencer, or JACK) watched on a thread of its
// own: the thread looks for the system and its ports, opens and closes the
// inputs, and is the only one that touches them, since a JACK server that is
// stopped or a damaged JACK store can hold any such call for many seconds.
// Keys and port reports go to the user interface through a Relay.
#pragma once

#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace practice::midi {

// What a watcher found in one look: served is the number of the last poll
// asked for before that look began.
struct PortsReport {
    int api = 0;
    bool found = false;
    std::vector<std::string> ports; // the ports open, by name
    std::uint64_t served = 0;
};

// From the MIDI threads to the user interface, for as long as it listens.
// Detach waits for a delivery under way, so none comes after it.
class Relay {
public:
    using KeyFn = std::function<void(int key, qint64 atMs)>;
    using ReportFn = std::function<void(const PortsReport&)>;
    Relay(KeyFn onKey, ReportFn onReport);
    void Detach();
    void Key(int key, qint64 atMs);
    void Report(const PortsReport& report);

private:
    std::mutex m_mutex;
    KeyFn m_onKey;
    ReportFn m_onReport;
};

class MidiWatcher {
public:
    // api is an RtMidi::Api; the first look begins at once, the next ones every pollMs.
    MidiWatcher(int api, std::shared_ptr<Relay> relay, int pollMs);
    ~MidiWatcher();
    MidiWatcher(const MidiWatcher&) = delete;
    MidiWatcher& operator=(const MidiWatcher&) = delete;
    // Asks for a look now, numbered ticket.
    void RequestPoll(std::uint64_t ticket);
    // Asks the thread to close its inputs and end.
    void Stop();
    // Waits until the thread has ended or the deadline passes; a thread still held
    // by its MIDI system is left to end on its own, with all it uses.
    void Finish(std::chrono::steady_clock::time_point deadline);

    struct Control; // shared by this object and its thread

private:
    std::shared_ptr<Control> m_control;
    std::thread m_thread;
};

} // namespace practice::midi
