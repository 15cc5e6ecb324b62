// Standard notation's choices in the profile's [Practice] section, beside answer mode's: on or
// off, the clef, the range, the accidentals, the key and whether the key changes by itself,
// and the window's size in this mode. Values out of range or unreadable read as the defaults,
// silently, as the drill's own settings do.
#pragma once

#include "practice/notation/Notation.h"

namespace notation {

inline constexpr const char* kNotationKey = "Notation"; // 0 the drill's own picture, 1
inline constexpr const char* kClefKey = "Clef";         // 0..4: grand, treble, bass, alto, tenor
inline constexpr const char* kLowKey = "Low";           // MIDI key of the lowest note
inline constexpr const char* kHighKey = "High";         // MIDI key of the highest note
inline constexpr const char* kAccidentalsKey = "Accidentals"; // 0..3: none, sharps, flats, both
inline constexpr const char* kKeyKey = "Key";                 // -7..7, flats negative
inline constexpr const char* kRandomKeyKey = "RandomKey";     // 0 or 1
inline constexpr const char* kWidthKey = "NotationWidth";     // outer size of the window
inline constexpr const char* kHeightKey = "NotationHeight";

struct Settings {
    bool on = false;
    Clef clef = Clef::Grand;
    Range range = DefaultRange(Clef::Grand);
    int accidentals = 0;
    int key = 0;
    bool randomKey = false;
    friend bool operator==(const Settings&, const Settings&) = default;
};

// Reads every choice; each one out of its range falls back to its default (a range that is
// not within the clef's widest, or upside down, to the clef's default range).
Settings ReadSettings();
void WriteSettings(const Settings& settings);

// The most signs a key signature of these choices can have.
int KeySlots(const Settings& settings);

} // namespace notation
