// Standard notation's musical rules, without drawing: written notes (letter, octave and the
// alteration they sound with), the five clefs and where a note sits on their staves, ledger
// lines, key signatures and their places per clef, the accidental a note is drawn with, the
// stem's side, the sounding MIDI key, the label as written and the spelling the record keeps,
// and the notes of a chosen range.
#pragma once

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace notation {

enum class Clef { Grand = 0, Treble = 1, Bass = 2, Alto = 3, Tenor = 4 };
inline constexpr int kClefCount = 5;

// A written note: letter 0..6 (C D E F G A B), octave as in "4C" (middle C), and the
// alteration it sounds with, key signature included: -1 flat, 0 natural, +1 sharp.
struct Note {
    int letter = 0;
    int octave = 4;
    int alter = 0;
    friend bool operator==(const Note&, const Note&) = default;
};

// Diatonic steps from C0: 7 per octave (middle C is 28).
constexpr int Step(int letter, int octave) {
    return octave * 7 + letter;
}
constexpr int Step(const Note& note) {
    return Step(note.letter, note.octave);
}
Note NoteAt(int step, int alter);
// The MIDI key of the natural note at a step (middle C, step 28, is 60).
constexpr int NaturalKey(int step) {
    constexpr int kSemitones[] = {0, 2, 4, 5, 7, 9, 11};
    return 12 * (step / 7 + 1) + kSemitones[step % 7];
}
// The key that sounds: the natural's key moved by the alteration (C flat 4 sounds as B3, 59).
int SoundingKey(const Note& note);

// A key signature: -7..7, flats negative. The alteration it gives a letter.
inline constexpr int kMaxKey = 7;
int KeyAlter(int key, int letter);

enum class Sign { None, Sharp, Flat, Natural };
// What is drawn in front of the note under the key: nothing when the key already gives its
// alteration, else its sign (a natural where the key would raise or lower it).
Sign SignOf(const Note& note, int key);

// One staff of five lines, read in one clef.
enum class StaffClef { Treble, Bass, Alto, Tenor };
// The step of the staff's bottom line (treble E4, bass G2, alto F3, tenor D3).
constexpr int BottomLineStep(StaffClef clef) {
    constexpr int kBottom[] = {Step(2, 4), Step(4, 2), Step(3, 3), Step(1, 3)};
    return kBottom[int(clef)];
}
// Positions count half spaces up from the bottom line: 0, 2, 4, 6, 8 are the five lines.
inline constexpr int kTopLine = 8;
inline constexpr int kMiddleLine = 4;

// Where a note is drawn: which staff (0 the upper, or the only one; 1 the lower staff of the
// grand staff) and its position on it.
struct Placement {
    int staff = 0;
    int position = 0;
};
int StaffCount(Clef clef);
StaffClef ClefOfStaff(Clef clef, int staff);
// On the grand staff middle C and above go on the treble staff, the rest on the bass staff.
Placement Place(Clef clef, const Note& note);

// The ledger lines a position needs: negative below the staff, positive above, 0 on it.
int LedgerLines(int position);
// The positions of those ledger lines.
std::vector<int> LedgerPositions(int position);
// The stem points down from the middle line up, up below it.
constexpr bool StemDown(int position) {
    return position >= kMiddleLine;
}

// The positions of the key signature's signs, in the order they are written.
std::vector<int> KeySignature(StaffClef clef, int key);

// The letter written, 'C' .. 'B'.
char LetterOf(const Note& note);
// The drill's own number of a natural note from 6C (1) down to 2C (29); 0 for any other note.
int DrillNumber(const Note& note);

// The name as written, in code page 932: "4F♯　ファ♯", "3B♭　シ♭", "4C　ド".
std::string Label(const Note& note);
// The spelling the record keeps, in ASCII: "F#4", "Bb3", "C4".
std::string Spelling(const Note& note);

// A range of written notes: the lowest and highest natural, as MIDI keys.
struct Range {
    int low = 0;
    int high = 0;
    friend bool operator==(const Range&, const Range&) = default;
};
// The drill's own 29 notes on the grand staff; one clef: its staff with three ledger lines
// below and above.
Range DefaultRange(Clef clef);
// The widest range the learner may choose: notes within five ledger lines of the staff (or,
// on the grand staff, of both).
Range WidestRange(Clef clef);
// The lowest and highest key that any clef's widest range can sound, with its accidentals.
inline constexpr int kLowestSounding = NaturalKey(Step(0, 1)) - 1;  // C flat 1
inline constexpr int kHighestSounding = NaturalKey(Step(0, 7)) + 1; // C sharp 7
// The stem of the sample file that sounds a MIDI key: "p060" ("Data\\p060.mid").
inline std::string SampleStem(int key) {
    const std::string digits = std::to_string(key);
    return "p" + std::string(digits.size() < 3 ? 3 - digits.size() : 0, '0') + digits;
}

// Which notes are drawn with an accidental in front: 0 none, 1 sharps (raised from the key), 2
// flats (lowered from the key), 3 both.
inline constexpr int kMaxAccidentals = 3;
// Every note of the range: each natural step from low to high as the key gives it, and with
// the accidentals chosen the same step raised or lowered (never beyond one sharp or flat).
std::vector<Note> NotesOfRange(Range range, int accidentals, int key);

// Every spelling the range may show under the key (under any key with randomKey), each once,
// the highest first (on one step: sharp, natural, flat).
std::vector<Note> SpellingsOfRange(Range range, int accidentals, int key, bool randomKey);

// The weight of a note in the pick (larger: picked more often).
using NoteWeight = std::function<double(const Note&)>;

// The notes a drill shows: one of the range at random, each as likely or by the weights given;
// with a random key, a new key (another than the last) every kNotesPerKey notes, the first
// with the first note.
inline constexpr int kNotesPerKey = 12;
class Picker {
public:
    explicit Picker(unsigned seed) : m_engine(seed) {}
    Note Next(Range range, int accidentals, int key, bool randomKey, const NoteWeight& weight = {});
    // The key of the last note picked.
    int Key() const { return m_key; }

private:
    std::mt19937 m_engine;
    int m_key = 0;
    int m_sinceKey = -1; // notes picked under the current random key; -1: none picked yet
};

} // namespace notation
