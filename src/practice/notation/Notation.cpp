#include "practice/notation/Notation.h"

#include "drill/NoteTable.h"

#include <algorithm>
#include <cstdlib>

namespace notation {
namespace {
constexpr char kLetters[] = "CDEFGAB";
// Sharps are added F C G D A E B, flats the other way round.
constexpr int kSharpOrder[] = {3, 0, 4, 1, 5, 2, 6};
constexpr int kFlatOrder[] = {6, 2, 5, 1, 4, 0, 3};
// Positions of the seven signs on the treble staff; bass and alto are the same figure one
// third and one step lower, tenor's sharps go down and up to stay on the staff.
constexpr int kTrebleSharps[] = {8, 5, 9, 6, 3, 7, 4};
constexpr int kTrebleFlats[] = {4, 7, 3, 6, 2, 5, 1};
constexpr int kTenorSharps[] = {2, 6, 3, 7, 4, 1, 5};
// Code page 932's sharp and flat signs.
constexpr const char* kSharpSign = "\x81\xF2";
constexpr const char* kFlatSign = "\x81\xF3";
// The ideographic space between name and syllable, as in the note table.
constexpr const char* kIdeographicSpace = "\x81\x40";
// The ledger lines a clef's range reaches below and above its staff: by default, and at most.
constexpr int kDefaultLedgers = 3;
constexpr int kMostLedgers = 5;

int FloorDiv(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The syllable of a letter as the note table writes it (code page 932): after the digit, the
// letter and the ideographic space of one of its rows.
std::string SyllableOf(char letter) {
    for (const NoteEntry* row = g_noteTable; row->label[0] != '\0'; ++row) {
        if (row->label[1] == letter) {
            return row->label + 4;
        }
    }
    return {};
}

// The range from one step to another.
Range RangeOfSteps(int low, int high) {
    return {NaturalKey(low), NaturalKey(high)};
}
} // namespace

Note NoteAt(int step, int alter) {
    return {((step % 7) + 7) % 7, FloorDiv(step, 7), alter};
}

int SoundingKey(const Note& note) {
    return NaturalKey(Step(note)) + note.alter;
}

int KeyAlter(int key, int letter) {
    const int count = std::min(std::abs(key), kMaxKey);
    const int* order = key > 0 ? kSharpOrder : kFlatOrder;
    for (int i = 0; i < count; ++i) {
        if (order[i] == letter) {
            return key > 0 ? 1 : -1;
        }
    }
    return 0;
}

Sign SignOf(const Note& note, int key) {
    if (note.alter == KeyAlter(key, note.letter)) {
        return Sign::None;
    }
    return note.alter > 0 ? Sign::Sharp : note.alter < 0 ? Sign::Flat : Sign::Natural;
}

int StaffCount(Clef clef) {
    return clef == Clef::Grand ? 2 : 1;
}

StaffClef ClefOfStaff(Clef clef, int staff) {
    switch (clef) {
    case Clef::Grand:
        return staff == 0 ? StaffClef::Treble : StaffClef::Bass;
    case Clef::Treble:
        return StaffClef::Treble;
    case Clef::Bass:
        return StaffClef::Bass;
    case Clef::Alto:
        return StaffClef::Alto;
    case Clef::Tenor:
        return StaffClef::Tenor;
    }
    return StaffClef::Treble;
}

Placement Place(Clef clef, const Note& note) {
    const int step = Step(note);
    const int staff = clef == Clef::Grand && step < Step(0, 4) ? 1 : 0;
    return {staff, step - BottomLineStep(ClefOfStaff(clef, staff))};
}

int LedgerLines(int position) {
    if (position < 0) {
        return -(-position / 2);
    }
    return position > kTopLine ? (position - kTopLine) / 2 : 0;
}

std::vector<int> LedgerPositions(int position) {
    std::vector<int> lines;
    for (int p = -2; p >= position; p -= 2) {
        lines.push_back(p);
    }
    for (int p = kTopLine + 2; p <= position; p += 2) {
        lines.push_back(p);
    }
    return lines;
}

std::vector<int> KeySignature(StaffClef clef, int key) {
    const int count = std::min(std::abs(key), kMaxKey);
    const bool sharps = key > 0;
    const int* figure = sharps && clef == StaffClef::Tenor ? kTenorSharps
                        : sharps                           ? kTrebleSharps
                                                           : kTrebleFlats;
    // How far each clef's figure lies below the treble's (tenor's sharps have their own).
    int shift = 0;
    if (clef == StaffClef::Bass) {
        shift = -2;
    } else if (clef == StaffClef::Alto) {
        shift = -1;
    } else if (clef == StaffClef::Tenor && !sharps) {
        shift = 1;
    }
    std::vector<int> positions;
    for (int i = 0; i < count; ++i) {
        positions.push_back(figure[i] + shift);
    }
    return positions;
}

char LetterOf(const Note& note) {
    return kLetters[note.letter];
}

int DrillNumber(const Note& note) {
    const int number = Step(0, 6) - Step(note) + 1;
    return note.alter == 0 && number >= 1 && number <= 29 ? number : 0;
}

std::string Label(const Note& note) {
    const char* sign = note.alter > 0 ? kSharpSign : note.alter < 0 ? kFlatSign : "";
    return std::to_string(note.octave) + kLetters[note.letter] + sign + kIdeographicSpace +
           SyllableOf(kLetters[note.letter]) + sign;
}

std::string Spelling(const Note& note) {
    const char* sign = note.alter > 0 ? "#" : note.alter < 0 ? "b" : "";
    return kLetters[note.letter] + std::string(sign) + std::to_string(note.octave);
}

Range DefaultRange(Clef clef) {
    if (clef == Clef::Grand) {
        return RangeOfSteps(Step(0, 2), Step(0, 6));
    }
    const int bottom = BottomLineStep(ClefOfStaff(clef, 0));
    return RangeOfSteps(bottom - 2 * kDefaultLedgers, bottom + kTopLine + 2 * kDefaultLedgers);
}

Range WidestRange(Clef clef) {
    // The space beyond the fifth ledger line needs no sixth.
    const int beyond = 2 * kMostLedgers + 1;
    const StaffClef lowest = ClefOfStaff(clef, StaffCount(clef) - 1);
    const StaffClef highest = ClefOfStaff(clef, 0);
    return RangeOfSteps(BottomLineStep(lowest) - beyond,
                        BottomLineStep(highest) + kTopLine + beyond);
}

std::vector<Note> NotesOfRange(Range range, int accidentals, int key) {
    std::vector<Note> notes;
    for (int step = 0; NaturalKey(step) <= range.high; ++step) {
        if (NaturalKey(step) < range.low) {
            continue;
        }
        const Note plain = NoteAt(step, KeyAlter(key, step % 7));
        notes.push_back(plain);
        if ((accidentals & 1) != 0 && plain.alter < 1) {
            notes.push_back(NoteAt(step, plain.alter + 1));
        }
        if ((accidentals & 2) != 0 && plain.alter > -1) {
            notes.push_back(NoteAt(step, plain.alter - 1));
        }
    }
    return notes;
}

std::vector<Note> SpellingsOfRange(Range range, int accidentals, int key, bool randomKey) {
    std::vector<Note> notes;
    for (int k = randomKey ? -kMaxKey : key; k <= (randomKey ? kMaxKey : key); ++k) {
        const std::vector<Note> ofKey = NotesOfRange(range, accidentals, k);
        notes.insert(notes.end(), ofKey.begin(), ofKey.end());
    }
    const auto higher = [](const Note& a, const Note& b) {
        return Step(a) != Step(b) ? Step(a) > Step(b) : a.alter > b.alter;
    };
    std::sort(notes.begin(), notes.end(), higher);
    notes.erase(std::unique(notes.begin(), notes.end()), notes.end());
    return notes;
}

Note Picker::Next(Range range, int accidentals, int key, bool randomKey, const NoteWeight& weight) {
    if (!randomKey) {
        m_key = key;
        m_sinceKey = -1;
    } else if (m_sinceKey < 0 || m_sinceKey >= kNotesPerKey) {
        if (m_sinceKey < 0) {
            m_key = std::uniform_int_distribution<int>(-kMaxKey, kMaxKey)(m_engine);
        } else {
            // Another key than the last: one of the other 14, each as likely.
            const int next = std::uniform_int_distribution<int>(-kMaxKey, kMaxKey - 1)(m_engine);
            m_key = next >= m_key ? next + 1 : next;
        }
        m_sinceKey = 0;
    }
    if (m_sinceKey >= 0) {
        ++m_sinceKey;
    }
    const std::vector<Note> notes = NotesOfRange(range, accidentals, m_key);
    if (notes.empty()) {
        return NoteAt(Step(0, 4), 0);
    }
    if (!weight) {
        return notes[std::uniform_int_distribution<std::size_t>(0, notes.size() - 1)(m_engine)];
    }
    std::vector<double> weights;
    for (const Note& note : notes) {
        weights.push_back(weight(note));
    }
    return notes[std::discrete_distribution<std::size_t>(weights.begin(), weights.end())(m_engine)];
}

} // namespace notation
