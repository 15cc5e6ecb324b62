// The session of answer mode, in plain values: a note is shown and waits for
// its answer as long as the pace allows (or until answered); answers arrive
// from the inputs with their times; a right answer, the second wrong one or
// the end of the wait resolves the note, its sound and label come, and the
// next note follows after the pace's delay. A pause (the learner is away)
// records a waiting note as absent; three notes in a row with no answer at all
// pause the session by itself, and their rows are marked absent. What the
// line under the label says is kept as what happened (Line), for the
// interface to word. No Qt, no framework: times come from a Clock, answers
// from input adapters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

// The learner's pace.
struct Pace {
    std::int64_t answerMs = 5000; // the time to answer; 0: wait until answered
    unsigned nextMs = 1000;       // from the answer shown to the next note
};

// What the line under the label shows.
struct Line {
    enum class Kind {
        Empty,  // nothing yet
        Right,  // ○ and the time of the right answer (ms)
        Wrong,  // × and what was answered last (answer)
        TimeUp, // the time to answer ended with no answer
    };
    Kind kind = Kind::Empty;
    std::int64_t ms = 0;
    Answer answer;
    // With Wrong: a key of the note's own letter in another octave lies this
    // many octaves above (> 0) or below (< 0) the note; 0 otherwise.
    int octaves = 0;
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
    bool absent = false;            // shown while nobody practised
};

// What a step of the session brings about.
struct SessionOutcome {
    // Rows to record now, oldest first. The row of a note that timed out with
    // no answer waits until the next note is answered (then it is recorded as
    // it is) or a third such note pauses the session (then all are absent).
    std::vector<ShownNote> rows;
    // The note's sound and label come now.
    bool present = false;
    // The next note comes this much later (with present).
    std::optional<unsigned> nextNoteMs;
};

// What an answer did.
struct Reaction {
    enum class Kind { Ignored, Wrong, Right };
    Kind kind = Kind::Ignored;
    SessionOutcome outcome; // the note resolved (present) with Right and the second Wrong
};

class AnswerSession {
public:
    enum class State {
        Ready,    // no note since the start or a resume: the next one may come
        Waiting,  // a note waits for its answer
        Answered, // the note is resolved; the next follows after the pace's delay
        Paused,   // no note until the learner resumes
    };
    // Notes in a row with no answer at all after which the session pauses.
    static constexpr std::size_t kUnansweredToPause = 3;
    // Wrong answers after which the note resolves.
    static constexpr int kWrongToResolve = 2;

    explicit AnswerSession(const Clock& clock) : m_clock(clock) {}

    // The pace of the notes shown and resolved from now on.
    void SetPace(const Pace& pace) { m_pace = pace; }
    const Pace& CurrentPace() const { return m_pace; }

    // Note 1..29 of range notes is shown now and waits for its answer. A note
    // still waiting ends first, cut short (recorded, not presented). A written
    // note is judged as written; without one, as note's natural.
    SessionOutcome Show(int note, int range, std::optional<Written> written = std::nullopt);
    // An answer arrived; only while a note waits does it count.
    Reaction Take(const Answer& answer);
    // The time to answer is up.
    SessionOutcome TimeUp();
    // The learner is away (a dialog, another window): a waiting note is recorded as absent.
    SessionOutcome Pause();
    // Back from a pause: the next note may come. False when not paused.
    bool Resume();
    // The mode ends or is turned off: a waiting note is recorded, cut short,
    // every row kept back is recorded, and the line clears.
    SessionOutcome Stop();

    State CurrentState() const { return m_state; }
    bool Waiting() const { return m_state == State::Waiting; }
    bool Paused() const { return m_state == State::Paused; }
    // Whether any answer came since the session started (or was stopped).
    bool AnsweredInRun() const { return m_answeredInRun; }
    int Note() const { return m_row.note; }
    // How long the waiting note waits: 0 until answered.
    std::int64_t WaitLengthMs() const { return m_waitMs; }
    const Line& CurrentLine() const { return m_line; }

private:
    // The note resolves: the rows kept back first, then its own.
    SessionOutcome Resolve(bool present);

    const Clock& m_clock;
    Pace m_pace;
    State m_state = State::Ready;
    bool m_answeredInRun = false;
    int m_wrongs = 0;
    std::int64_t m_waitMs = 0;
    ShownNote m_row;
    std::vector<ShownNote> m_held; // timed out with no answer, in a row
    Line m_line;
};

} // namespace practice
