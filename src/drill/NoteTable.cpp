// Compiled with the narrow execution character set CP932, so the labels below
// are stored as Shift_JIS bytes.
#include "NoteTable.h"

NoteEntry g_noteTable[30] = {
    {"6C　ド", "6C", 0},   {"5B　シ", "5B", 0},   {"5A　ラ", "5A", 0},   {"5G　ソ", "5G", 0},
    {"5F　ファ", "5F", 0}, {"5E　ミ", "5E", 0},   {"5D　レ", "5D", 0},   {"5C　ド", "5C", 0},
    {"4B　シ", "4B", 0},   {"4A　ラ", "4A", 0},   {"4G　ソ", "4G", 0},   {"4F　ファ", "4F", 0},
    {"4E　ミ", "4E", 0},   {"4D　レ", "4D", 0},   {"4C　ド", "4C", 0},   {"3B　シ", "3B", 0},
    {"3A　ラ", "3A", 0},   {"3G　ソ", "3G", 0},   {"3F　ファ", "3F", 0}, {"3E　ミ", "3E", 0},
    {"3D　レ", "3D", 0},   {"3C　ド", "3C", 0},   {"2B　シ", "2B", 0},   {"2A　ラ", "2A", 0},
    {"2G　ソ", "2G", 0},   {"2F　ファ", "2F", 0}, {"2E　ミ", "2E", 0},   {"2D　レ", "2D", 0},
    {"2C　ド", "2C", 0},   {"", "", 0},
};
