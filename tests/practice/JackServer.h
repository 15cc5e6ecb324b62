// A private JACK server with the dummy driver, the MIDI system of the MIDI
// tests, and a sender: a JACK client with one MIDI output port that plays keys.
// The sender is written on JACK's own API so that it leaves as a client should
// (deactivated before it is closed), which RtMidi's output does not do.
#pragma once

#include <QProcess>
#include <QString>

#include <memory>
#include <vector>

namespace practice_test {

struct MidiSenderClient;

class JackServer {
public:
    // Starts jackd under a name of its own and points this process's JACK
    // clients at it; Running() tells whether it answered.
    JackServer();
    ~JackServer();
    bool Running() const { return m_running; }
    QString Name() const { return m_name; }

private:
    QProcess m_jackd;
    QString m_name;
    bool m_running = false;
};

class MidiSender {
public:
    explicit MidiSender(const char* client = "keyboard");
    ~MidiSender();
    bool Ok() const { return m_out != nullptr; }
    void NoteOn(int key, int velocity = 90, int channel = 0);
    void NoteOff(int key, int channel = 0);
    void Send(std::vector<unsigned char> message);

private:
    std::unique_ptr<MidiSenderClient> m_out;
};

} // namespace practice_test
