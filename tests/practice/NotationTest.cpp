// Standard notation's rules: written notes on each clef's lines, spaces and ledger lines, with
// and without accidentals, under the keys 0, 2, -3 and 7, against the key that sounds, the
// label, the sign drawn, the staff position, the ledger lines and the stem; key signatures;
// the ranges and their notes; the random pick and the key that changes every 12 notes.
#include "practice/notation/Notation.h"
#include "framework/afxstr.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <set>

namespace {

using notation::Clef;
using notation::Note;
using notation::Sign;

enum Letter { C, D, E, F, G, A, B };

struct WrittenCase {
    Clef clef;
    int key;
    Note note;
    int staff;
    int position;
    int ledgers;
    Sign sign;
    int midi;
    const char8_t* label; // as the learner reads it
    const char* spelling;
};

const WrittenCase kCases[] = {
    // Treble, no key: lines, spaces, ledger lines above and below, a sharp.
    {Clef::Treble, 0, {E, 4, 0}, 0, 0, 0, Sign::None, 64, u8"4E　ミ", "E4"},
    {Clef::Treble, 0, {F, 4, 0}, 0, 1, 0, Sign::None, 65, u8"4F　ファ", "F4"},
    {Clef::Treble, 0, {B, 4, 0}, 0, 4, 0, Sign::None, 71, u8"4B　シ", "B4"},
    {Clef::Treble, 0, {F, 5, 0}, 0, 8, 0, Sign::None, 77, u8"5F　ファ", "F5"},
    {Clef::Treble, 0, {C, 4, 0}, 0, -2, -1, Sign::None, 60, u8"4C　ド", "C4"},
    {Clef::Treble, 0, {A, 3, 0}, 0, -4, -2, Sign::None, 57, u8"3A　ラ", "A3"},
    {Clef::Treble, 0, {A, 5, 0}, 0, 10, 1, Sign::None, 81, u8"5A　ラ", "A5"},
    {Clef::Treble, 0, {C, 6, 0}, 0, 12, 2, Sign::None, 84, u8"6C　ド", "C6"},
    {Clef::Treble, 0, {F, 4, 1}, 0, 1, 0, Sign::Sharp, 66, u8"4F♯　ファ♯", "F#4"},
    {Clef::Treble, 0, {G, 5, 1}, 0, 9, 0, Sign::Sharp, 80, u8"5G♯　ソ♯", "G#5"},
    // Treble in D major: the key's sharps sound without a sign; a natural cancels one.
    {Clef::Treble, 2, {F, 5, 1}, 0, 8, 0, Sign::None, 78, u8"5F♯　ファ♯", "F#5"},
    {Clef::Treble, 2, {F, 5, 0}, 0, 8, 0, Sign::Natural, 77, u8"5F　ファ", "F5"},
    {Clef::Treble, 2, {C, 5, 1}, 0, 5, 0, Sign::None, 73, u8"5C♯　ド♯", "C#5"},
    {Clef::Treble, 2, {G, 4, 0}, 0, 2, 0, Sign::None, 67, u8"4G　ソ", "G4"},
    {Clef::Treble, 2, {B, 4, -1}, 0, 4, 0, Sign::Flat, 70, u8"4B♭　シ♭", "Bb4"},
    // Bass in E flat major.
    {Clef::Bass, -3, {B, 2, -1}, 0, 2, 0, Sign::None, 46, u8"2B♭　シ♭", "Bb2"},
    {Clef::Bass, -3, {E, 3, 0}, 0, 5, 0, Sign::Natural, 52, u8"3E　ミ", "E3"},
    {Clef::Bass, -3, {A, 3, -1}, 0, 8, 0, Sign::None, 56, u8"3A♭　ラ♭", "Ab3"},
    {Clef::Bass, -3, {D, 3, -1}, 0, 4, 0, Sign::Flat, 49, u8"3D♭　レ♭", "Db3"},
    {Clef::Bass, -3, {E, 2, -1}, 0, -2, -1, Sign::None, 39, u8"2E♭　ミ♭", "Eb2"},
    {Clef::Bass, -3, {C, 4, 0}, 0, 10, 1, Sign::None, 60, u8"4C　ド", "C4"},
    {Clef::Bass, 0, {G, 2, 0}, 0, 0, 0, Sign::None, 43, u8"2G　ソ", "G2"},
    {Clef::Bass, 0, {B, 3, -1}, 0, 9, 0, Sign::Flat, 58, u8"3B♭　シ♭", "Bb3"},
    // Alto in C sharp major: every note sharp by the key, naturals drawn, E sharp and B sharp.
    {Clef::Alto, 7, {C, 4, 1}, 0, 4, 0, Sign::None, 61, u8"4C♯　ド♯", "C#4"},
    {Clef::Alto, 7, {B, 3, 0}, 0, 3, 0, Sign::Natural, 59, u8"3B　シ", "B3"},
    {Clef::Alto, 7, {B, 3, 1}, 0, 3, 0, Sign::None, 60, u8"3B♯　シ♯", "B#3"},
    {Clef::Alto, 7, {E, 4, 1}, 0, 6, 0, Sign::None, 65, u8"4E♯　ミ♯", "E#4"},
    {Clef::Alto, 7, {G, 2, 1}, 0, -6, -3, Sign::None, 44, u8"2G♯　ソ♯", "G#2"},
    {Clef::Alto, 7, {F, 5, 1}, 0, 14, 3, Sign::None, 78, u8"5F♯　ファ♯", "F#5"},
    {Clef::Alto, 0, {F, 3, 0}, 0, 0, 0, Sign::None, 53, u8"3F　ファ", "F3"},
    {Clef::Alto, 0, {G, 4, 0}, 0, 8, 0, Sign::None, 67, u8"4G　ソ", "G4"},
    // Tenor: C on the fourth line.
    {Clef::Tenor, 2, {C, 4, 1}, 0, 6, 0, Sign::None, 61, u8"4C♯　ド♯", "C#4"},
    {Clef::Tenor, 2, {D, 3, 0}, 0, 0, 0, Sign::None, 50, u8"3D　レ", "D3"},
    {Clef::Tenor, 0, {B, 3, -1}, 0, 5, 0, Sign::Flat, 58, u8"3B♭　シ♭", "Bb3"},
    {Clef::Tenor, 0, {C, 3, 0}, 0, -1, 0, Sign::None, 48, u8"3C　ド", "C3"},
    {Clef::Tenor, 0, {B, 2, 0}, 0, -2, -1, Sign::None, 47, u8"2B　シ", "B2"},
    {Clef::Tenor, 0, {A, 4, 0}, 0, 11, 1, Sign::None, 69, u8"4A　ラ", "A4"},
    {Clef::Tenor, -3, {A, 3, 0}, 0, 4, 0, Sign::Natural, 57, u8"3A　ラ", "A3"},
    // Grand staff: middle C and above on the treble staff, the rest on the bass staff.
    {Clef::Grand, 0, {C, 4, 0}, 0, -2, -1, Sign::None, 60, u8"4C　ド", "C4"},
    {Clef::Grand, 0, {B, 3, 0}, 1, 9, 0, Sign::None, 59, u8"3B　シ", "B3"},
    {Clef::Grand, 0, {C, 4, -1}, 0, -2, -1, Sign::Flat, 59, u8"4C♭　ド♭", "Cb4"},
    {Clef::Grand, 0, {C, 6, 0}, 0, 12, 2, Sign::None, 84, u8"6C　ド", "C6"},
    {Clef::Grand, 0, {C, 2, 0}, 1, -4, -2, Sign::None, 36, u8"2C　ド", "C2"},
    {Clef::Grand, -3, {A, 4, -1}, 0, 3, 0, Sign::None, 68, u8"4A♭　ラ♭", "Ab4"},
    {Clef::Grand, -3, {A, 4, 0}, 0, 3, 0, Sign::Natural, 69, u8"4A　ラ", "A4"},
    {Clef::Grand, 7, {F, 3, 1}, 1, 6, 0, Sign::None, 54, u8"3F♯　ファ♯", "F#3"},
};

class WrittenNoteTest : public testing::TestWithParam<WrittenCase> {};

TEST_P(WrittenNoteTest, SoundsLabelsAndSitsAsWritten) {
    const WrittenCase& c = GetParam();
    const notation::Placement at = notation::Place(c.clef, c.note);
    EXPECT_EQ(at.staff, c.staff);
    EXPECT_EQ(at.position, c.position);
    EXPECT_EQ(notation::LedgerLines(at.position), c.ledgers);
    EXPECT_EQ(int(notation::LedgerPositions(at.position).size()), std::abs(c.ledgers));
    EXPECT_EQ(notation::SignOf(c.note, c.key), c.sign);
    EXPECT_EQ(notation::SoundingKey(c.note), c.midi);
    EXPECT_EQ(notation::Label(c.note), afx::ToCp932(QString::fromUtf8(c.label)));
    EXPECT_EQ(notation::Spelling(c.note), c.spelling);
    EXPECT_EQ(notation::StemDown(at.position), at.position >= 4);
}

INSTANTIATE_TEST_SUITE_P(Clefs, WrittenNoteTest, testing::ValuesIn(kCases));

TEST(NotationTest, LabelsAreCodePage932AsTheNoteTableWritesThem) {
    // Digit, letter, sign; the ideographic space; the syllable and the sign again.
    EXPECT_EQ(notation::Label({F, 4, 1}), "4F\x81\xF2\x81\x40\x83\x74\x83\x40\x81\xF2");
    EXPECT_EQ(notation::Label({B, 3, -1}), "3B\x81\xF3\x81\x40\x83\x56\x81\xF3");
    EXPECT_EQ(notation::Label({C, 4, 0}), "4C\x81\x40\x83\x68");
    // The longest label fits the 16 bytes of a note table label.
    EXPECT_LE(notation::Label({F, 5, -1}).size(), 16u);
}

TEST(NotationTest, LedgerLinesLieOnTheLinesBetweenStaffAndNote) {
    EXPECT_EQ(notation::LedgerPositions(-5), (std::vector<int>{-2, -4}));
    EXPECT_EQ(notation::LedgerPositions(-1), std::vector<int>{});
    EXPECT_EQ(notation::LedgerPositions(9), std::vector<int>{});
    EXPECT_EQ(notation::LedgerPositions(14), (std::vector<int>{10, 12, 14}));
    EXPECT_FALSE(notation::StemDown(3));
    EXPECT_TRUE(notation::StemDown(4));
}

struct SignatureCase {
    notation::StaffClef clef;
    int key;
    std::vector<int> positions;
};

TEST(NotationTest, KeySignaturesSitWhereEachClefWritesThem) {
    using notation::StaffClef;
    const SignatureCase cases[] = {
        {StaffClef::Treble, 0, {}},
        {StaffClef::Treble, 2, {8, 5}},
        {StaffClef::Treble, 7, {8, 5, 9, 6, 3, 7, 4}},
        {StaffClef::Treble, -7, {4, 7, 3, 6, 2, 5, 1}},
        {StaffClef::Bass, -3, {2, 5, 1}},
        {StaffClef::Bass, 7, {6, 3, 7, 4, 1, 5, 2}},
        {StaffClef::Alto, 7, {7, 4, 8, 5, 2, 6, 3}},
        {StaffClef::Alto, -2, {3, 6}},
        {StaffClef::Tenor, 7, {2, 6, 3, 7, 4, 1, 5}},
        {StaffClef::Tenor, -3, {5, 8, 4}},
    };
    for (const SignatureCase& c : cases) {
        EXPECT_EQ(notation::KeySignature(c.clef, c.key), c.positions)
            << "clef " << int(c.clef) << " key " << c.key;
    }
}

TEST(NotationTest, EachSignOfAKeySignatureAltersTheLetterItSitsOn) {
    // Read back: the letter under each sign is one the key alters, each once.
    for (int clef = 0; clef < 4; ++clef) {
        const auto staff = notation::StaffClef(clef);
        for (int key = -7; key <= 7; ++key) {
            std::set<int> letters;
            for (int position : notation::KeySignature(staff, key)) {
                const int letter = (notation::BottomLineStep(staff) + position) % 7;
                EXPECT_NE(notation::KeyAlter(key, letter), 0) << clef << " " << key;
                letters.insert(letter);
            }
            EXPECT_EQ(int(letters.size()), std::abs(key));
        }
    }
}

TEST(NotationTest, RangesByDefaultAndAtMost) {
    struct RangeCase {
        Clef clef;
        notation::Range byDefault, widest;
    };
    const RangeCase cases[] = {
        {Clef::Grand, {36, 84}, {24, 96}}, {Clef::Treble, {53, 88}, {45, 96}},
        {Clef::Bass, {33, 67}, {24, 76}},  {Clef::Alto, {43, 77}, {35, 86}},
        {Clef::Tenor, {40, 74}, {31, 83}},
    };
    for (const RangeCase& c : cases) {
        const notation::Range d = notation::DefaultRange(c.clef);
        const notation::Range w = notation::WidestRange(c.clef);
        EXPECT_EQ(d.low, c.byDefault.low) << int(c.clef);
        EXPECT_EQ(d.high, c.byDefault.high) << int(c.clef);
        EXPECT_EQ(w.low, c.widest.low) << int(c.clef);
        EXPECT_EQ(w.high, c.widest.high) << int(c.clef);
    }
    EXPECT_EQ(notation::kLowestSounding, 23);
    EXPECT_EQ(notation::kHighestSounding, 97);
}

TEST(NotationTest, NotesOfARangeWithTheirAccidentals) {
    const notation::Range grand = notation::DefaultRange(Clef::Grand);
    const std::vector<Note> naturals = notation::NotesOfRange(grand, 0, 0);
    ASSERT_EQ(naturals.size(), 29u);
    EXPECT_EQ(notation::SoundingKey(naturals.front()), 36);
    EXPECT_EQ(notation::SoundingKey(naturals.back()), 84);
    EXPECT_TRUE(
        std::all_of(naturals.begin(), naturals.end(), [](const Note& n) { return n.alter == 0; }));

    EXPECT_EQ(notation::NotesOfRange(grand, 1, 0).size(), 58u);
    EXPECT_EQ(notation::NotesOfRange(grand, 3, 0).size(), 87u);
    // In C sharp major every note is sharp already: no double sharps, flats are naturals.
    EXPECT_EQ(notation::NotesOfRange(grand, 1, 7).size(), 29u);
    const std::vector<Note> lowered = notation::NotesOfRange(grand, 2, 7);
    ASSERT_EQ(lowered.size(), 58u);
    for (const Note& n : lowered) {
        EXPECT_TRUE(n.alter == 1 || notation::SignOf(n, 7) == Sign::Natural);
    }
    // With the key of D and no accidentals, F and C sound sharp.
    for (const Note& n : notation::NotesOfRange({60, 72}, 0, 2)) {
        EXPECT_EQ(n.alter, n.letter == F || n.letter == C ? 1 : 0);
        EXPECT_EQ(notation::SignOf(n, 2), Sign::None);
    }
    // A black key as the low end starts at the next natural.
    EXPECT_EQ(notation::NotesOfRange({61, 64}, 0, 0).front(), (Note{D, 4, 0}));
}

TEST(NotationTest, SpellingsOfARangeAreThoseOfItsKeyOrOfAnyKeyHighestFirst) {
    const auto spellings = [](int accidentals, int key, bool randomKey) {
        std::vector<std::string> names;
        for (const Note& n : notation::SpellingsOfRange({60, 62}, accidentals, key, randomKey)) {
            names.push_back(notation::Spelling(n));
        }
        return names;
    };
    EXPECT_EQ(spellings(0, 0, false), (std::vector<std::string>{"D4", "C4"}));
    EXPECT_EQ(spellings(0, 2, false), (std::vector<std::string>{"D4", "C#4"}));
    EXPECT_EQ(spellings(2, 2, false), (std::vector<std::string>{"D4", "Db4", "C#4", "C4"}));
    // Any key: D sharp in four sharps, D flat in four flats, C flat in seven.
    EXPECT_EQ(spellings(0, 0, true),
              (std::vector<std::string>{"D#4", "D4", "Db4", "C#4", "C4", "Cb4"}));
    EXPECT_EQ(spellings(3, 0, true), spellings(0, 0, true)) << "never beyond one sign";
}

TEST(NotationTest, PickerShowsEveryNoteOfTheRangeInTheChosenKey) {
    notation::Picker picker(7);
    const notation::Range range{60, 72};
    std::set<std::string> seen;
    for (int i = 0; i < 500; ++i) {
        const Note n = picker.Next(range, 3, -3, false);
        EXPECT_EQ(picker.Key(), -3);
        seen.insert(notation::Spelling(n));
    }
    EXPECT_EQ(seen.size(), notation::NotesOfRange(range, 3, -3).size());
}

TEST(NotationTest, RandomKeyChangesEveryTwelveNotes) {
    notation::Picker picker(11);
    std::set<int> keys;
    int last = 99;
    for (int block = 0; block < 60; ++block) {
        picker.Next({60, 72}, 0, 0, true);
        const int key = picker.Key();
        EXPECT_NE(key, last) << "block " << block;
        for (int i = 1; i < notation::kNotesPerKey; ++i) {
            const Note n = picker.Next({60, 72}, 0, 0, true);
            EXPECT_EQ(picker.Key(), key);
            EXPECT_EQ(n.alter, notation::KeyAlter(key, n.letter));
        }
        keys.insert(key);
        last = key;
    }
    EXPECT_EQ(keys.size(), 15u); // every key from 7 flats to 7 sharps comes up
}

} // namespace
