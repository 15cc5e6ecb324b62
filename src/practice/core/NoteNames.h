// What a key played or a letter typed means against the drill's notes, from
// the note number alone: note 1 is 6C, each number one natural lower, down to
// 29, 2C. MIDI key numbers (C4 is key 60) and the names the answer line shows,
// in UTF-8.
#pragma once

#include <string>

namespace practice {

// The octave digit of note number 1..29 as the drill names it (6 for 6C).
int OctaveOfNote(int note);
// The note's letter, 'C' .. 'B'.
char LetterOfNote(int note);
// The MIDI key of note number 1..29 (6C is 84, 2C is 36).
int KeyOfNote(int note);
// Octave and letter of any MIDI key, as the record keeps answers: "4D", "4C#".
std::string KeyText(int key);
// The name of any MIDI key as the drill writes names: "4D　レ"; a key between
// two naturals gets a sharp ("4C#　ド#").
std::string NameOfKey(int key);
// The syllable of a letter 'C' .. 'B' ("レ" for 'D'); empty for anything else.
std::string SyllableOfLetter(char letter);

// The keys the learner answers with: the letters c d e f g a b, or the
// fixed-do syllables' initials d r m f s l t (ド レ ミ ファ ソ ラ シ).
enum class AnswerKeys { Letters = 0, DoReMi = 1 };
// The letter 'C' .. 'B' that the key of capital letter typed answers, or 0.
char LetterOfAnswerKey(char typed, AnswerKeys keys);
// A letter 'C' .. 'B' as these keys name it: "D", or "レ" for do-re-mi.
std::string AnswerKeyName(char letter, AnswerKeys keys);

} // namespace practice
