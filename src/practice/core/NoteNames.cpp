#include "practice/core/NoteNames.h"

#include <cstring>
#include <utility>

namespace practice {
namespace {
constexpr const char kLetters[] = "CDEFGAB";
// Semitones above C of the letters C D E F G A B.
constexpr int kSemitones[] = {0, 2, 4, 5, 7, 9, 11};
// The fixed-do syllables of C D E F G A B (this library is compiled for UTF-8).
constexpr const char* kSyllables[] = {"ド", "レ", "ミ", "ファ", "ソ", "ラ", "シ"};
// The do-re-mi keys of C D E F G A B.
constexpr const char kDoReMiKeys[] = "DRMFSLT";
// Note 1 is 6C: seven naturals to the octave, C first.
constexpr int kTopStep = 6 * 7;

int IndexOfLetter(char letter) {
    const char* at = std::strchr(kLetters, letter);
    return at == nullptr || letter == '\0' ? -1 : int(at - kLetters);
}

// Naturals above 0C of note number 1..29.
int StepOfNote(int note) {
    return kTopStep - (note - 1);
}

// The natural at or just below a key's pitch class, and whether the key is its sharp.
std::pair<int, bool> NaturalOfKey(int key) {
    const int semitone = key % 12;
    int index = 6;
    while (kSemitones[index] > semitone) {
        --index;
    }
    return {index, kSemitones[index] != semitone};
}
} // namespace

int OctaveOfNote(int note) {
    return StepOfNote(note) / 7;
}

char LetterOfNote(int note) {
    return kLetters[StepOfNote(note) % 7];
}

int KeyOfNote(int note) {
    return 12 * (OctaveOfNote(note) + 1) + kSemitones[StepOfNote(note) % 7];
}

std::string SyllableOfLetter(char letter) {
    const int index = IndexOfLetter(letter);
    return index < 0 ? std::string() : std::string(kSyllables[index]);
}

char LetterOfAnswerKey(char typed, AnswerKeys keys) {
    const char* set = keys == AnswerKeys::DoReMi ? kDoReMiKeys : kLetters;
    const char* at = typed == '\0' ? nullptr : std::strchr(set, typed);
    return at == nullptr ? 0 : kLetters[at - set];
}

std::string AnswerKeyName(char letter, AnswerKeys keys) {
    if (keys == AnswerKeys::DoReMi) {
        return SyllableOfLetter(letter);
    }
    return IndexOfLetter(letter) < 0 ? std::string() : std::string(1, letter);
}

std::string KeyText(int key) {
    const auto [index, sharp] = NaturalOfKey(key);
    return std::to_string(key / 12 - 1) + kLetters[index] + (sharp ? "#" : "");
}

std::string NameOfKey(int key) {
    const auto [index, sharp] = NaturalOfKey(key);
    // The ideographic space between the name and the syllable, as the drill's labels have it.
    return KeyText(key) + "　" + kSyllables[index] + (sharp ? "#" : "");
}

} // namespace practice
