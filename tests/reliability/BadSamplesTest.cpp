// Broken sample files, one row at a time, with the real sound library: each gives the message
// "2" for its own row and no other, and the drill still draws and names that row's note.
#include "DrillChecks.h"
#include "DrillFixture.h"

#include "drill/NoteTable.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

namespace reliability {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string Random(std::size_t n) {
    std::mt19937 random(5);
    std::string bytes(n, '\0');
    for (char& c : bytes)
        c = char(random());
    return bytes;
}

// A header chunk, then a track chunk that claims far more bytes than the file holds.
std::string AbsurdLengths() {
    std::string smf("MThd\0\0\0\6\0\0\0\1\0\x60", 14);
    smf += std::string("MTrk\xFF\xFF\xFF\xF0", 8);
    smf += std::string("\0\x90\x3C\x40\x60\x80\x3C\x40\0\xFF\x2F\0", 12);
    return smf;
}

struct BrokenSample {
    const char* name;
    int row;
    std::function<void(const fs::path& file)> make;
};

const BrokenSample kBroken[] = {
    {"Empty", 0, [](const fs::path& f) { WriteAll(f, ""); }},
    {"Truncated", 4,
     [](const fs::path& f) {
         const std::string whole = ReadAll(f);
         WriteAll(f, whole.substr(0, whole.size() / 2));
     }},
    {"RandomBytes", 14, [](const fs::path& f) { WriteAll(f, Random(600)); }},
    {"AbsurdLengths", 18, [](const fs::path& f) { WriteAll(f, AbsurdLengths()); }},
    {"OverOneMebibyte", 22,
     [](const fs::path& f) { WriteAll(f, ReadAll(f) + std::string((1u << 20) + 1, '\0')); }},
    {"Directory", 28,
     [](const fs::path& f) {
         fs::remove(f);
         fs::create_directory(f);
     }},
};

class BadSamples : public drill_test::DrillViewFixture,
                   public ::testing::WithParamInterface<BrokenSample> {};

TEST_P(BadSamples, OnlyItsOwnRowFailsAndItsNoteIsStillDrawnAndNamed) {
    SampleFolder samples;
    const int row = GetParam().row;
    GetParam().make(samples.Data() / (std::string(g_noteTable[row].file) + ".mid"));
    Store("UpNoteOnly", 0);

    Activate();
    // Without an audio output here the open reports "1"; that is another row's business.
    std::vector<std::string> texts = drill_test::BoxTexts(modals);
    std::erase(texts, "1");
    EXPECT_EQ(texts, std::vector<std::string>{"2"});
    for (int i = 0; i < 29; ++i) {
        if (i == row)
            EXPECT_EQ(g_noteTable[i].sound, 0u) << "the broken row";
        else
            EXPECT_NE(g_noteTable[i].sound, 0u) << "row " << i;
    }

    view->m_nNote = row + 1;
    RepaintNow();
    const QImage surface = Surface();
    EXPECT_TRUE(NoteheadDrawn(surface, row + 1));
    EXPECT_TRUE(LabelDrawn(surface));
}

INSTANTIATE_TEST_SUITE_P(Sample, BadSamples, ::testing::ValuesIn(kBroken),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace reliability
