// MIDI keyboards as answer sources, through RtMidi on the ALSA sequencer and
// on JACK: every input port present is opened, and the port list is checked
// every 2 s, so a keyboard plugged in later (or again) is opened then. Only
// note-ons with a velocity above 0 count, on any channel; a note-on within
// 50 ms of the last one counted (a chord, or a keyboard's double) is dropped.
// With no MIDI system at all one line says so on standard error.
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <string>

class RtMidiIn;

namespace practice {

class MidiInput : public QObject {
public:
    // onKey runs on the user-interface thread with the key and the steady-clock
    // milliseconds of its arrival.
    using KeyHandler = std::function<void(int key, qint64 atMs)>;
    explicit MidiInput(KeyHandler onKey, int pollMs = 2000);
    ~MidiInput() override;

    // The ports open now, by name (for tests).
    std::size_t OpenPorts() const { return m_ports.size(); }
    // False when neither the ALSA sequencer nor a JACK server answered.
    bool Available() const { return !m_listers.empty(); }
    // Checks the port lists now (the timer does this every 2 s).
    void Poll();

    // Called on RtMidi's threads.
    void Received(const std::vector<unsigned char>& message);

private:
    void PollApi(int api);
    void Deliver(int key, qint64 atMs);

    KeyHandler m_onKey;
    QTimer m_poll;
    std::map<int, std::unique_ptr<RtMidiIn>> m_listers;       // by RtMidi::Api
    std::map<std::string, std::unique_ptr<RtMidiIn>> m_ports; // "api:port name"
    qint64 m_lastCounted = -1000000;
    bool m_toldUnavailable = false;
};

} // namespace practice
