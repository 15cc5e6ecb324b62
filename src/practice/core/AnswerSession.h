// The session of answer mode, in plain values: a note is shown and its wait
// begins; answers arrive from the inputs with their times; a right answer or
// the end of the wait resolves the note into the row to record, whether its
// sound and label come now, and when the next note comes. What the line under
// the label says is kept as what happened (Line), for the interface to word.
// No Qt, no framework: times come from a Clock, answers from input adapters.
#pragma once

#include <cstdint>
#include <optional>

namespace practice {

// Milliseconds of a steady clock.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t NowMs() const = 0;
    // Milliseconds since 1970 (UTC) of the wall clock, for the times the record keeps.
    virtual std::int64_t WallMs() const = 0;
};

// The clocks of the system.
class SteadyClock : public Clock {
public:
    std::int64_t NowMs() const override;
    std::int64_t WallMs() const override;
};

// Where an answer came from. A pitch input (a MIDI keyboard, the microphone)
// gives a key number, the letter keys a letter.
enum class InputKind { Letter, Midi, Mic };

// One answer as an input hands it over, and when it came (steady-clock milliseconds).
struct Answer {
    InputKind input = InputKind::Letter;
    int key = 0;     // the MIDI key of a pitch input
    char letter = 0; // 'C' .. 'B' of the letter keys
    std::int64_t atMs = 0;
    bool anyOctave = false; // a key of the note's letter in another octave is right too

    static Answer Letter(char letter, std::int64_t atMs) {
        return {InputKind::Letter, 0, letter, atMs};
    }
    static Answer Key(int key, std::int64_t atMs) { return {InputKind::Midi, key, 0, atMs}; }
    // A key heard in the microphone; atMs is the onset of its sound.
    static Answer Heard(int key, std::int64_t atMs, bool anyOctave) {
        return {InputKind::Mic, key, 0, atMs, anyOctave};
    }
};

// What the line under the label shows.
struct Line {
    enum class Kind {
        Empty, // nothing (no note shown yet in the mode)
        Right, // ○ and the time of the right answer (ms)
        Wrong, // × and what was answered (answer)
        None   // − : the wait ended with no answer
    };
    Kind kind = Kind::Empty;
    std::int64_t ms = 0;
    Answer answer;
};

// One note shown, as the record keeps it.
struct ShownNote {
    int note = 0;                   // 1..29
    int range = 0;                  // 29, or 19 in the upper-staff mode
    std::int64_t shownAtMs = 0;     // steady clock
    std::int64_t shownAtWallMs = 0; // wall clock
    std::optional<Answer> first;    // the first answer, if one came
    bool right = false;             // the first answer was right
    int ms = -1;                    // milliseconds to the first answer; -1 when none came
};

// A note's wait has ended.
struct Resolution {
    ShownNote row;
    // The note's sound and label come now; false when the wait was cut short
    // (the next tick came first, or the mode ended).
    bool present = false;
    // The next note comes this much later instead of the drill's own interval.
    std::optional<unsigned> nextNoteMs;
};

// What an answer did.
struct Reaction {
    enum class Kind { Ignored, Wrong, Right };
    Kind kind = Kind::Ignored;
    std::optional<Resolution> resolution; // with Right
};

class AnswerSession {
public:
    explicit AnswerSession(const Clock& clock) : m_clock(clock) {}

    // A right answer brings the next note this much later instead of a full interval.
    static constexpr unsigned kNextAfterRightMs = 1000;
    // The wait for an answer: the pause when one is set, otherwise the
    // interval less half a second but at least one second.
    static std::int64_t WaitMs(unsigned interval, unsigned pause);

    // Note 1..29 of range notes is shown now and waits waitMs for its answer.
    // A note still waiting ends first, cut short: its resolution is returned.
    std::optional<Resolution> Show(int note, int range, std::int64_t waitMs);
    // An answer arrived; only one while a note waits counts.
    Reaction Take(const Answer& answer);
    // The wait's time is up: the note resolves, with or without its answer.
    std::optional<Resolution> TimeUp();
    // The mode ends or is turned off: a waiting note resolves, cut short, and the line clears.
    std::optional<Resolution> Stop();

    bool Waiting() const { return m_waiting; }
    int Note() const { return m_row.note; }
    std::int64_t WaitLengthMs() const { return m_waitMs; }
    const Line& CurrentLine() const { return m_line; }

private:
    Resolution Resolve(bool present, std::optional<unsigned> nextNoteMs);

    const Clock& m_clock;
    bool m_waiting = false;
    std::int64_t m_waitMs = 0;
    ShownNote m_row;
    Line m_line;
};

} // namespace practice
