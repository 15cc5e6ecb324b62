// Writes one sample file <stem>.mid per row of the note table into the given folder, and one
// per MIDI pitch that standard notation can sound (p023.mid to p097.mid).
#include "SmfWriter.h"
#include "drill/NoteTable.h"
#include "practice/notation/Notation.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {
bool Write(const std::filesystem::path& path, int key) {
    const std::vector<std::uint8_t> bytes = smfw::pianoNote(key, 1000);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
        std::fprintf(stderr, "make_samples: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_samples <output folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    for (const NoteEntry* row = g_noteTable; row->label[0] != '\0'; ++row) {
        const int key = smfw::keyOfStem(row->file);
        if (key < 0) {
            std::fprintf(stderr, "make_samples: stem '%s' names no note\n", row->file);
            return 1;
        }
        if (!Write(folder / (std::string(row->file) + ".mid"), key)) {
            return 1;
        }
    }
    for (int key = notation::kLowestSounding; key <= notation::kHighestSounding; ++key) {
        if (!Write(folder / (notation::SampleStem(key) + ".mid"), key)) {
            return 1;
        }
    }
    return 0;
}
