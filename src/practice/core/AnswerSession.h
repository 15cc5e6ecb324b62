// The session of answer mode, in plain values: a note is shown and its wait
// begins; answers arrive from the inputs with their times; a right answer or
// the end of the wait resolves the note into the row to record, whether its
// sound and label come now, and when the next note comes. What the line under
// the label says is kept as what happened (Line), for the interface to word.
// No Qt, no framework: times come from a Clock, answers from input adapters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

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

// Where an answer came from. A pitch input (a MIDI keyboard; later the
// microphone) gives a key number, the letter keys a letter.
enum class InputKind { Letter, Midi };

// One answer as an input hands it over, and when it came (steady-clock milliseconds).
struct Answer {
    InputKind input = InputKind::Letter;
    int key = 0;     // the MIDI key of a pitch input
    char letter = 0; // 'C' .. 'B' of the letter keys
    std::int64_t atMs = 0;

    static Answer Letter(char letter, std::int64_t atMs) {
        return {InputKind::Letter, 0, letter, atMs};
    }
    static Answer Key(int key, std::int64_t atMs) { return {InputKind::Midi, key, 0, atMs}; }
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

// What a note shown is judged against: the MIDI key a pitch input must play (F sharp and G flat
// are one key) and the letter a letter key must name. In standard notation also what the record
// keeps of the written note: its spelling ("F#4"), clef (0..4) and key signature (-7..7); an
// empty spelling is the drill's own natural note.
struct Written {
    int key = 0;
    char letter = 0;
    std::string spelling;
    int clef = 0;
    int keySignature = 0;
};

// One note shown, as the record keeps it.
struct ShownNote {
    int note = 0;                   // 1..29; 0 for a written note outside the drill's own
    Written written;                // as judged: by default the natural note's key and letter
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
    // A written note is judged as written; without one, as note's natural.
    std::optional<Resolution> Show(int note, int range, std::int64_t waitMs,
                                   std::optional<Written> written = std::nullopt);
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
