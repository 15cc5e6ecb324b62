#include "practice/NoteNames.h"

#include "drill/NoteTable.h"

#include <utility>

namespace practice {
namespace {
constexpr const char kLetters[] = "CDEFGAB";
// Semitones above C of the letters C D E F G A B.
constexpr int kSemitones[] = {0, 2, 4, 5, 7, 9, 11};
} // namespace

int KeyOfNote(int note) {
    // Diatonic steps above 2C (note 29); seven to the octave.
    const int steps = 29 - note;
    return 12 * (2 + steps / 7 + 1) + kSemitones[steps % 7];
}

char LetterOfNote(int note) {
    return g_noteTable[note - 1].label[1];
}

std::string SyllableOfLetter(char letter) {
    for (const NoteEntry* row = g_noteTable; row->label[0] != '\0'; ++row) {
        if (row->label[1] == letter) {
            return row->label + 4; // after the digit, the letter and the ideographic space
        }
    }
    return {};
}

namespace {
// The natural at or just below a key's pitch class, and whether the key is its sharp.
std::pair<char, bool> LetterOfKey(int key) {
    const int semitone = key % 12;
    int index = 6;
    while (kSemitones[index] > semitone) {
        --index;
    }
    return {kLetters[index], kSemitones[index] != semitone};
}
} // namespace

std::string KeyText(int key) {
    const auto [letter, sharp] = LetterOfKey(key);
    return std::to_string(key / 12 - 1) + letter + (sharp ? "#" : "");
}

std::string NameOfKey(int key) {
    const auto [letter, sharp] = LetterOfKey(key);
    // The ideographic space between the name and the syllable, as in the note table.
    return KeyText(key) + "\x81\x40" + SyllableOfLetter(letter) + (sharp ? "#" : "");
}

} // namespace practice
