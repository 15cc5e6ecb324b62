// A private JACK server with the dummy driver, the MIDI system of the MIDI
// tests (shared by a test program's tests: TestJack()), and a sender: a JACK
// client with MIDI output ports that plays keys.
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
    // SIGSTOP and SIGCONT: a server that does not answer, and answers again.
    void Pause();
    void Resume();
    // Ends the server as a crash would (SIGKILL), and starts it again under its name.
    void Kill();
    bool Start();

private:
    void Stop();
    QProcess m_jackd;
    QString m_name;
    bool m_running = false;
};

// The server of the test program, started before its first test (a gtest environment).
JackServer* TestJack();

class MidiSender {
public:
    // A client of this name (and this process's id) with ports output ports: out, out-2, ...
    explicit MidiSender(const char* client = "keyboard", int ports = 1);
    ~MidiSender();
    bool Ok() const { return m_out != nullptr; }
    void NoteOn(int key, int velocity = 90, int channel = 0);
    void NoteOff(int key, int channel = 0);
    // On the first port, or on port number port (0 ..).
    void Send(std::vector<unsigned char> message, int port = 0);

private:
    std::unique_ptr<MidiSenderClient> m_out;
};

} // namespace practice_test
