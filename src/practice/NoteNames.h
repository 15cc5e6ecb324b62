// What a key played or a letter typed means against the note table: MIDI key
// numbers of the notes (C4 is key 60), the names of keys and letters as the
// answer line shows them.
#pragma once

#include <string>

namespace practice {

// The MIDI key of note number 1..29 (6C is 84, 2C is 36).
int KeyOfNote(int note);
// The note's letter, 'C' .. 'B'.
char LetterOfNote(int note);
// Octave and letter of any MIDI key, as the record keeps answers: "4D", "4C#".
std::string KeyText(int key);
// The name of any MIDI key in code page 932, as the note table writes names:
// "4D　レ"; a key between two naturals gets a sharp ("4C#　ド#").
std::string NameOfKey(int key);
// The syllable of a letter 'C' .. 'B' in code page 932 ("レ" for 'D').
std::string SyllableOfLetter(char letter);

} // namespace practice
