// Finding sample files: code page 932 paths, separators, and the installed data folder.
#include "SampleFile.h"
#include "Offline.h"
#include "SmfWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

TEST(FileSystemPath, ConvertsBeforeMappingSeparators) {
    // "ソ" is 0x83 0x5C in code page 932; its trail byte must not become a separator.
    EXPECT_EQ(kbgm::toFileSystemPath("Data\\\x83\x5C\\x.mid"), "Data/\xE3\x82\xBD/x.mid");
    EXPECT_EQ(kbgm::toFileSystemPath("Data\\6C.mid"), "Data/6C.mid");
    EXPECT_EQ(kbgm::toFileSystemPath("\\abs\\4C\x81\x40.mid"), "/abs/4C\xE3\x80\x80.mid");
    EXPECT_EQ(kbgm::toFileSystemPath("bad\x83"), std::nullopt);
}

// Runs in a fresh current folder, with a data folder beside it.
class SampleLookup : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = std::filesystem::current_path();
        std::filesystem::create_directories(cwd_.path() + "/Data");
        std::filesystem::create_directories(data_.path() + "/Data");
        std::filesystem::current_path(cwd_.path());
    }
    void TearDown() override { std::filesystem::current_path(old_); }
    int loadFrom(const char* path) {
        kbgm::Song song;
        return kbgm::loadSample(path, data_.path(), song);
    }
    TempDir cwd_, data_;
    std::filesystem::path old_;
};

TEST_F(SampleLookup, RelativePathFallsBackOnTheDataFolder) {
    writeFile(data_.path() + "/Data/4C.mid", smfw::pianoNote(60, 1000));
    EXPECT_EQ(loadFrom("Data\\4C.mid"), 0);
    kbgm::Song song;
    EXPECT_EQ(kbgm::loadSample("Data\\4C.mid", "", song), KBGM_ERR_FILE);
}

TEST_F(SampleLookup, CurrentFolderComesFirst) {
    writeFile(data_.path() + "/Data/4C.mid", smfw::pianoNote(60, 1000));
    writeFile(cwd_.path() + "/Data/4C.mid", {'n', 'o', 'n', 'e'});
    EXPECT_EQ(loadFrom("Data\\4C.mid"), KBGM_ERR_FORMAT);
}

TEST_F(SampleLookup, AbsolutePathIsNotLookedUpInTheDataFolder) {
    writeFile(data_.path() + "/x.mid", smfw::pianoNote(60, 1000));
    EXPECT_EQ(loadFrom("\\x.mid"), KBGM_ERR_FILE);
}

TEST_F(SampleLookup, MissingEverywhereFails) {
    EXPECT_EQ(loadFrom("Data\\none.mid"), KBGM_ERR_FILE);
}

} // namespace
