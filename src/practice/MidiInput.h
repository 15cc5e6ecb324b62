// MIDI keyboards as answer sources, through RtMidi on the ALSA sequencer and
// through JACK's own client library on JACK (MidiAlsa.cpp, MidiJack.cpp): every
// input port present is opened, and the port lists are checked
// every 2 s, so a keyboard plugged in later (or again) is opened then. Only
// note-ons with a velocity above 0 count, on any channel; a note-on within
// 50 ms of the last one counted (a chord, or a keyboard's double) is dropped.
// With no MIDI system at all one line says so on standard error.
//
// Each MIDI system is watched on a thread of its own (MidiWatcher): nothing
// here waits on JACK or the ALSA sequencer, so a JACK server that is stopped
// or slow to answer never holds the user interface, neither while the input
// lives nor when it is destroyed.
#pragma once

#include "practice/MidiWatcher.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace practice {

class MidiInput : public QObject {
public:
    // onKey runs on the user-interface thread with the key and the steady-clock
    // milliseconds of its arrival.
    using KeyHandler = std::function<void(int key, qint64 atMs)>;
    // What the MIDI systems offer, as last reported.
    struct Status {
        bool checked = false;           // every MIDI system has been looked for once
        bool systemFound = false;       // the ALSA sequencer or a JACK server answered
        std::vector<std::string> ports; // the names of the ports open
        bool operator==(const Status&) const = default;
    };
    using StatusHandler = std::function<void(const Status&)>;

    explicit MidiInput(KeyHandler onKey, int pollMs = 2000);
    ~MidiInput() override;

    // The ports open, as last reported.
    std::size_t OpenPorts() const { return m_status.ports.size(); }
    // False while neither the ALSA sequencer nor a JACK server has answered.
    bool Available() const { return m_status.systemFound; }
    const Status& CurrentStatus() const { return m_status; }
    // onStatus runs on the user-interface thread each time the status changes.
    void SetStatusHandler(StatusHandler onStatus) { m_onStatus = std::move(onStatus); }

    // Asks for the port lists to be checked now (the watchers do it every 2 s
    // anyway); returns at once, and the result comes with the event loop.
    void Poll();
    // True until every system has reported a look begun after the last Poll()
    // (or after the start).
    bool PollPending() const;

private:
    void Deliver(int key, qint64 atMs);
    void Take(const midi::PortsReport& report);

    KeyHandler m_onKey;
    StatusHandler m_onStatus;
    std::shared_ptr<midi::Relay> m_relay;
    std::vector<std::unique_ptr<midi::MidiWatcher>> m_watchers;
    std::map<int, midi::PortsReport> m_reports; // by RtMidi::Api
    Status m_status;
    std::uint64_t m_requested = 1;
    qint64 m_lastCounted = -1000000;
    bool m_toldUnavailable = false;
};

} // namespace practice
