// Answers from the microphone for answer mode: the microphone input, open only while listening
// is on and the mode waits for answers; its keys handed on as answers, judged with the octave
// setting; its state worded for the record window's status line; and the program's own note
// kept from answering while it sounds.
#pragma once

#include "practice/core/AnswerSession.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>

namespace practice {

namespace listen {
class MicInput;
}

class Listening {
public:
    using AnswerHandler = std::function<void(const Answer&)>;
    // The input's state changed (its status line, whether it hears).
    using ChangeHandler = std::function<void()>;

    // How long the program's note sounds with its tail, from its play call.
    static constexpr qint64 kNoteSoundsMs = 2000;
    // How long a note cut short may still reach the microphone: its ring in the room, and a
    // loudspeaker slower than the sound server says (a wireless one takes 150 to 300 ms).
    static constexpr qint64 kCutRingsMs = 300;

    Listening(AnswerHandler onAnswer, ChangeHandler onChange);
    ~Listening();
    Listening(const Listening&) = delete;
    Listening& operator=(const Listening&) = delete;

    // Opens the source the profile names (the server's default when none) / closes it.
    void Open();
    void Close();
    // Closes it for a pause: the message of its last trouble stays until it opens again.
    void Suspend();
    // Closes and opens again, for a source chosen anew.
    void Reopen();
    bool IsOpen() const { return m_mic != nullptr; }
    // The source records: answers may come.
    bool Hears() const;
    // What the record window's status line says of the microphone; empty when all is well.
    const QString& StatusText() const { return m_statusText; }

    // The program's note starts sounding at nowMs (steady clock) / its sound was cut at nowMs.
    void NoteSounds(qint64 nowMs);
    void SoundCut(qint64 nowMs);
    // The key of the note shown now, which the microphone hears sooner (0: none).
    void Expect(int key);
    int Expected() const { return m_expected; }
    // The end of the mute, for tests; 0 when none.
    qint64 MutedUntilMs() const { return m_muteUntilMs; }

    listen::MicInput* Mic() const { return m_mic.get(); }
    // A key the microphone heard, with its sound's onset (steady clock): an answer, judged with
    // the octave setting as it stands. The input's handler; tests call it for a microphone.
    void Heard(int key, qint64 onsetMs);

    // The profile's settings.
    static std::string Source(); // empty: the server's default
    static void SetSource(const std::string& source);
    static bool AnyOctave();
    static void SetAnyOctave(bool on);

private:
    void Muted(qint64 untilMs);
    void StatusChanged();

    AnswerHandler m_onAnswer;
    ChangeHandler m_onChange;
    std::unique_ptr<listen::MicInput> m_mic;
    qint64 m_muteUntilMs = 0;
    int m_expected = 0;
    QString m_statusText;
};

} // namespace practice
