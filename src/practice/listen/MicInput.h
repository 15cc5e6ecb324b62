// A microphone as an answer source: the sound server's default source, or a named one, through
// PulseAudio's asynchronous API (PipeWire serves it too, through pipewire-pulse), heard by a
// PitchTracker on the client's own event thread. Nothing here waits for the server: Start()
// and Stop() return at once, and what the server says comes back as a status. While the room is
// quiet (the tracker rests) that thread reads the server's pieces in batches, a few wake-ups a
// second where the server hands over hundreds; once the sound rises it reads each as it comes.
//
// The source is opened only between Start() and Stop(). The source listened to is the one
// named, or the server's default when Start() is called; when it goes away (a microphone
// unplugged) the input says so and waits for a source of that name to come back, looking once
// a second; so it does when the server goes away, and connects again when it is back.
//
// Answers and statuses reach their handlers on the thread that made the MicInput (the
// user-interface thread), as MidiInput's keys do: the key, and the steady-clock milliseconds of
// the answer's onset as the microphone caught it.
#pragma once

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace practice::listen {

class MicInput : public QObject {
public:
    enum class Status {
        Stopped,       // not listening (before Start(), after Stop())
        Listening,     // the source records
        NoSource,      // the server has no such source (or no default)
        ServerRefused, // no server answers, or it refused the connection or the stream
        SourceLost,    // the source went away while listening; waiting for it to come back
    };
    using KeyHandler = std::function<void(int midiKey, qint64 onsetSteadyMs)>;
    using StatusHandler = std::function<void(Status)>;

    MicInput(KeyHandler onPitch, StatusHandler onStatus);
    ~MicInput() override;

    // Opens the source (empty: the server's default) and listens until Stop().
    void Start(const std::string& source = {});
    void Stop();
    // The program's own note sounds up to `steadyMs` (its tail included): what the microphone
    // catches until then, and for the sound server's latency after it, is no answer. A later
    // call replaces it (a sound cut short ends its mute sooner).
    void MuteUntil(qint64 steadyMs);

    // The key the learner is asked for now (0: none): the tracker hears it sooner.
    void Expect(int key);

    Status CurrentStatus() const { return m_status; }
    // The source listened to, once known (the default's name after it was looked up).
    std::string SourceName() const;
    // The pieces of sound the server handed over since Start(), each as it reached the stream,
    // for tests and benchmarks. The input reads them on a thread of its own, "solvaret-mic".
    std::int64_t PiecesRead() const;

    struct Link; // the event thread's side

private:
    void Close(); // Stop() without the status
    void Report(Status status, unsigned generation);
    void Answer(int key, qint64 onsetMs, unsigned generation);

    KeyHandler m_onPitch;
    StatusHandler m_onStatus;
    Status m_status = Status::Stopped;
    unsigned m_generation = 0;
    int m_expected = 0;
    std::unique_ptr<Link> m_link;
};

// "listening", "no source" ..., for messages and tests.
const char* Describe(MicInput::Status status);

} // namespace practice::listen
