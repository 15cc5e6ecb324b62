// The note table: exact code-page-932 labels, stems, the terminator row and
// the sample paths built from the stems.
#include "drill/NoteTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct ExpectedRow {
    int note;
    std::vector<unsigned char> label;
    const char* file;
};

const std::vector<ExpectedRow> kRows = {
    {1, {0x36, 0x43, 0x81, 0x40, 0x83, 0x68}, "6C"},
    {2, {0x35, 0x42, 0x81, 0x40, 0x83, 0x56}, "5B"},
    {3, {0x35, 0x41, 0x81, 0x40, 0x83, 0x89}, "5A"},
    {4, {0x35, 0x47, 0x81, 0x40, 0x83, 0x5C}, "5G"},
    {5, {0x35, 0x46, 0x81, 0x40, 0x83, 0x74, 0x83, 0x40}, "5F"},
    {6, {0x35, 0x45, 0x81, 0x40, 0x83, 0x7E}, "5E"},
    {7, {0x35, 0x44, 0x81, 0x40, 0x83, 0x8C}, "5D"},
    {8, {0x35, 0x43, 0x81, 0x40, 0x83, 0x68}, "5C"},
    {9, {0x34, 0x42, 0x81, 0x40, 0x83, 0x56}, "4B"},
    {10, {0x34, 0x41, 0x81, 0x40, 0x83, 0x89}, "4A"},
    {11, {0x34, 0x47, 0x81, 0x40, 0x83, 0x5C}, "4G"},
    {12, {0x34, 0x46, 0x81, 0x40, 0x83, 0x74, 0x83, 0x40}, "4F"},
    {13, {0x34, 0x45, 0x81, 0x40, 0x83, 0x7E}, "4E"},
    {14, {0x34, 0x44, 0x81, 0x40, 0x83, 0x8C}, "4D"},
    {15, {0x34, 0x43, 0x81, 0x40, 0x83, 0x68}, "4C"},
    {16, {0x33, 0x42, 0x81, 0x40, 0x83, 0x56}, "3B"},
    {17, {0x33, 0x41, 0x81, 0x40, 0x83, 0x89}, "3A"},
    {18, {0x33, 0x47, 0x81, 0x40, 0x83, 0x5C}, "3G"},
    {19, {0x33, 0x46, 0x81, 0x40, 0x83, 0x74, 0x83, 0x40}, "3F"},
    {20, {0x33, 0x45, 0x81, 0x40, 0x83, 0x7E}, "3E"},
    {21, {0x33, 0x44, 0x81, 0x40, 0x83, 0x8C}, "3D"},
    {22, {0x33, 0x43, 0x81, 0x40, 0x83, 0x68}, "3C"},
    {23, {0x32, 0x42, 0x81, 0x40, 0x83, 0x56}, "2B"},
    {24, {0x32, 0x41, 0x81, 0x40, 0x83, 0x89}, "2A"},
    {25, {0x32, 0x47, 0x81, 0x40, 0x83, 0x5C}, "2G"},
    {26, {0x32, 0x46, 0x81, 0x40, 0x83, 0x74, 0x83, 0x40}, "2F"},
    {27, {0x32, 0x45, 0x81, 0x40, 0x83, 0x7E}, "2E"},
    {28, {0x32, 0x44, 0x81, 0x40, 0x83, 0x8C}, "2D"},
    {29, {0x32, 0x43, 0x81, 0x40, 0x83, 0x68}, "2C"},
};

class NoteRow : public ::testing::TestWithParam<ExpectedRow> {};

TEST_P(NoteRow, HoldsItsLabelBytesStemAndNoSound) {
    const ExpectedRow& expected = GetParam();
    const NoteEntry& row = g_noteTable[expected.note - 1];
    const std::vector<unsigned char> label(row.label, row.label + std::strlen(row.label));
    EXPECT_EQ(label, expected.label);
    EXPECT_STREQ(row.file, expected.file);
    EXPECT_EQ(row.sound, 0u);
    // The stem is the first two characters of the label: octave digit and letter.
    EXPECT_EQ(std::string(row.label, 2), std::string(row.file));
    // F's syllable takes two katakana, so its label is 8 bytes; the others 6.
    EXPECT_EQ(std::strlen(row.label), row.file[1] == 'F' ? 8u : 6u);
}

INSTANTIATE_TEST_SUITE_P(AllNotes, NoteRow, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return "Note" + std::to_string(info.param.note); });

TEST(NoteTable, WalkVisitsTheNoteRowsAndStopsAtTheAllZeroThirtiethRow) {
    int visited = 0;
    for (const NoteEntry* row = g_noteTable; row->label[0] != '\0'; ++row) {
        ++visited;
    }
    EXPECT_EQ(visited, 29);
    const auto* terminator = reinterpret_cast<const unsigned char*>(&g_noteTable[29]);
    for (size_t i = 0; i < sizeof(NoteEntry); ++i) {
        ASSERT_EQ(terminator[i], 0u) << "byte " << i;
    }
}

TEST(NoteTable, EverySamplePathIsElevenBytesAndFitsThePathBuffer) {
    for (const NoteEntry* row = g_noteTable; row->label[0] != '\0'; ++row) {
        const std::string path = std::string("Data\\") + row->file + ".mid";
        EXPECT_EQ(path.size(), 11u) << path;
        EXPECT_LT(path.size() + 1, 260u);
    }
}

} // namespace
