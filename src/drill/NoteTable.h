// The 29 natural pitches of the drill, C6 down to C2, one diatonic step per row.
#pragma once

#include <cstdint>

struct NoteEntry {
    char label[17];      // name shown under the staff, code page 932, NUL-terminated
    char file[260];      // stem of the sample file: octave digit and letter
    std::uint32_t sound; // handle that KBGMLoadFile writes; 0 until loaded
};
static_assert(sizeof(NoteEntry::label) == 17 && sizeof(NoteEntry::file) == 260 &&
                  sizeof(NoteEntry::sound) == 4,
              "the fields have fixed widths");

// 29 note rows, then an all-zero terminator row. Note number n is row n - 1.
extern NoteEntry g_noteTable[30];
