// The C entry points: their results for good and bad input, in any order of calls.
#include "Offline.h"
#include "SmfWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <sys/stat.h>

namespace {

constexpr std::uint32_t kUntouched = 0xA5A5A5A5u;
const char* const kSample = "Data\\4A.mid";

std::vector<std::uint8_t> sampleBytes() {
    return smfw::pianoNote(69, 1000);
}

// A valid file whose one track carries a system exclusive message of sysexBytes bytes.
std::vector<std::uint8_t> fileWithSysex(std::size_t sysexBytes) {
    smfw::TrackWriter t;
    t.raw({0x00, 0xF0});
    t.varLen(static_cast<std::uint32_t>(sysexBytes));
    t.raw(std::vector<std::uint8_t>(sysexBytes - 1, 0x11));
    t.raw({0xF7});
    t.endOfTrack(0);
    return smfw::smfFile(0, 480, {t});
}

std::vector<std::uint8_t> headerThen(std::uint16_t tracks, const std::vector<std::uint8_t>& rest) {
    return with(smfw::header(1, tracks, 480), rest);
}

struct BadFile {
    const char* name;
    int expected;
};

void PrintTo(const BadFile& c, std::ostream* os) {
    *os << c.name;
}

class BadFiles : public ::testing::TestWithParam<BadFile> {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        const std::string d = dir_->path() + "/";
        std::filesystem::create_directory(d + "directory.mid");
        writeFile(d + "empty.mid", {});
        std::vector<std::uint8_t> half = sampleBytes();
        half.resize(half.size() / 2);
        writeFile(d + "truncated.mid", half);
        std::mt19937 rng(7);
        std::vector<std::uint8_t> noise(4096);
        std::generate(noise.begin(), noise.end(), [&] { return static_cast<std::uint8_t>(rng()); });
        writeFile(d + "random.mid", noise);
        writeFile(d + "tracklength.mid",
                  headerThen(1, {'M', 'T', 'r', 'k', 0x7F, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0x2F, 0}));
        writeFile(d + "headerlength.mid", {'M', 'T', 'h', 'd', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0});
        writeFile(d + "sysexlength.mid", headerThen(1, {'M', 'T', 'r', 'k', 0, 0, 0, 8, 0, 0xF0,
                                                        0x8F, 0xFF, 0xFF, 0x7F, 0xF7, 0}));
        writeFile(d + "large.mid", fileWithSysex((1u << 20) + 16));
        writeFile(d + "riff.mid", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'});
        writeFile(d + "notracks.mid", headerThen(0, {}));
        ::mkfifo((d + "fifo.mid").c_str(), 0600);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static TempDir* dir_;
};
TempDir* BadFiles::dir_ = nullptr;

TEST_P(BadFiles, FailToLoadAndLeaveTheFieldAlone) {
    const BadFile& c = GetParam();
    std::uint32_t sound = kUntouched;
    EXPECT_EQ(KBGMLoadFile(&sound, (dir_->path() + "/" + c.name).c_str()), c.expected);
    EXPECT_EQ(sound, kUntouched);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadFiles,
    ::testing::Values(
        BadFile{"missing.mid", KBGM_ERR_FILE}, BadFile{"directory.mid", KBGM_ERR_FILE},
        BadFile{"fifo.mid", KBGM_ERR_FILE}, BadFile{"large.mid", KBGM_ERR_FILE},
        BadFile{"empty.mid", KBGM_ERR_FORMAT}, BadFile{"truncated.mid", KBGM_ERR_FORMAT},
        BadFile{"random.mid", KBGM_ERR_FORMAT}, BadFile{"tracklength.mid", KBGM_ERR_FORMAT},
        BadFile{"headerlength.mid", KBGM_ERR_FORMAT}, BadFile{"sysexlength.mid", KBGM_ERR_FORMAT},
        BadFile{"riff.mid", KBGM_ERR_FORMAT}, BadFile{"notracks.mid", KBGM_ERR_FORMAT}),
    [](const auto& info) {
        std::string n = info.param.name;
        return n.substr(0, n.find('.'));
    });

TEST(Load, BadArgumentsFailAndLeaveTheFieldAlone) {
    std::uint32_t sound = kUntouched;
    EXPECT_EQ(KBGMLoadFile(&sound, nullptr), KBGM_ERR_ARGUMENT);
    EXPECT_EQ(KBGMLoadFile(&sound, ""), KBGM_ERR_ARGUMENT);
    EXPECT_EQ(KBGMLoadFile(&sound, "Data\\4A\x83"), KBGM_ERR_ARGUMENT); // lead byte without trail
    EXPECT_EQ(sound, kUntouched);
    EXPECT_EQ(KBGMLoadFile(nullptr, kSample), KBGM_ERR_ARGUMENT);
}

TEST(Load, FileJustUnderTheSizeLimitLoads) {
    TempDir dir;
    const std::string path = dir.path() + "/big.mid";
    const std::size_t overhead = fileWithSysex(1u << 19).size() - (1u << 19); // same length field
    writeFile(path, fileWithSysex((1u << 20) - overhead));
    ASSERT_EQ(std::filesystem::file_size(path), 1u << 20);
    std::uint32_t sound = 0;
    EXPECT_EQ(KBGMLoadFile(&sound, path.c_str()), 0);
    KBGMFree(sound);
}

TEST(Load, WorksWithoutOpenAndGivesDistinctHandles) {
    std::uint32_t a = 0, b = 0;
    ASSERT_EQ(KBGMLoadFile(&a, kSample), 0);
    ASSERT_EQ(KBGMLoadFile(&b, kSample), 0);
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b);
    KBGMFree(a);
    ASSERT_EQ(KBGMOpenOffline(), 0);
    EXPECT_EQ(KBGMPlay(a, 0), KBGM_ERR_HANDLE);
    EXPECT_EQ(KBGMPlay(b, 0), 0);
    KBGMClose();
}

// A CP932 path whose folder name ends in the byte 0x5C, the value of '\', as a trail byte.
TEST(Load, Cp932PathWithBackslashTrailByte) {
    TempDir dir;
    const std::string folder = dir.path() + "/\xE3\x82\xBD"; // "ソ" in UTF-8
    std::filesystem::create_directory(folder);
    writeFile(folder + "/4A.mid", sampleBytes());
    std::string cp932 = dir.path() + "/\x83\x5C/4A.mid";
    std::replace(cp932.begin(), cp932.end(), '/', '\\');
    std::uint32_t sound = kUntouched;
    EXPECT_EQ(KBGMLoadFile(&sound, cp932.c_str()), 0) << cp932;
    EXPECT_NE(sound, kUntouched);
    KBGMFree(sound);
}

using Handles = OfflineLibrary;

TEST_F(Handles, PlayFailsForBadHandles) {
    const std::uint32_t freed = load(kSample);
    KBGMFree(freed);
    EXPECT_EQ(KBGMPlay(0, 0), KBGM_ERR_HANDLE);
    EXPECT_EQ(KBGMPlay(0xFFFFFFFFu, 0), KBGM_ERR_HANDLE);
    EXPECT_EQ(KBGMPlay(freed, 0), KBGM_ERR_HANDLE);
    EXPECT_EQ(KBGMPlay(load(kSample), 0), 0);
}

TEST_F(Handles, PlayModeOtherThanZeroIsRefused) {
    EXPECT_EQ(KBGMPlay(load(kSample), 1), KBGM_ERR_ARGUMENT);
}

TEST_F(Handles, CloseForgetsEverySound) {
    const std::uint32_t sound = load(kSample);
    KBGMClose();
    ASSERT_EQ(KBGMOpenOffline(), 0);
    EXPECT_EQ(KBGMPlay(sound, 0), KBGM_ERR_HANDLE);
}

TEST(Lifecycle, PlayFailsWhenNothingIsOpen) {
    const std::uint32_t sound = load(kSample);
    EXPECT_EQ(KBGMPlay(sound, 0), KBGM_ERR_NOT_OPEN);
    KBGMFree(sound);
}

TEST(Lifecycle, FreeCloseAndStopInAnyOrderAreHarmless) {
    EXPECT_EQ(KBGMStop(), 0);
    EXPECT_EQ(KBGMFree(0), 0);
    EXPECT_EQ(KBGMFree(12345), 0);
    EXPECT_EQ(KBGMClose(), 0);
    EXPECT_EQ(KBGMClose(), 0);
    const std::uint32_t sound = load(kSample);
    EXPECT_EQ(KBGMClose(), 0);
    EXPECT_EQ(KBGMFree(sound), 0);
    EXPECT_EQ(KBGMFree(sound), 0);
    ASSERT_EQ(KBGMOpenOffline(), 0);
    const std::uint32_t again = load(kSample);
    EXPECT_EQ(KBGMPlay(again, 0), 0);
    EXPECT_EQ(KBGMFree(again), 0); // freed while it plays
    render(4800);
    EXPECT_EQ(KBGMStop(), 0);
    EXPECT_EQ(KBGMClose(), 0);
    EXPECT_EQ(KBGMStop(), 0);
    EXPECT_EQ(KBGMFree(again), 0);
}

TEST(Lifecycle, OpenRefusesADeviceOtherThanTheDefault) {
    EXPECT_EQ(KBGMOpen(10, 0), KBGM_ERR_ARGUMENT);
}

// Sets SOLVARET_SOUNDFONT for one test.
class SoundFontSetting : public ::testing::Test {
protected:
    void use(const std::string& path) { ::setenv("SOLVARET_SOUNDFONT", path.c_str(), 1); }
    void TearDown() override {
        ::unsetenv("SOLVARET_SOUNDFONT");
        KBGMClose();
    }
};

TEST_F(SoundFontSetting, MissingFileMakesOpenFail) {
    use("/nonexistent/none.sf2");
    EXPECT_EQ(KBGMOpen(10, -1), KBGM_ERR_SOUNDFONT);
    EXPECT_EQ(KBGMOpenOffline(), KBGM_ERR_SOUNDFONT);
    const std::uint32_t sound = load(kSample);
    EXPECT_EQ(KBGMPlay(sound, 0), KBGM_ERR_NOT_OPEN);
}

TEST_F(SoundFontSetting, FileThatIsNoSoundFontMakesOpenFail) {
    TempDir dir;
    writeFile(dir.path() + "/fake.sf2", sampleBytes());
    use(dir.path() + "/fake.sf2");
    EXPECT_EQ(KBGMOpen(10, -1), KBGM_ERR_SOUNDFONT);
}

TEST_F(SoundFontSetting, NamedSoundFontIsUsed) {
    const char* const kFluid = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
    if (!std::filesystem::exists(kFluid))
        GTEST_SKIP() << kFluid << " is not installed";
    use(kFluid);
    ASSERT_EQ(KBGMOpenOffline(), 0);
    ASSERT_EQ(KBGMPlay(load(kSample), 0), 0);
    EXPECT_GT(peak(render(9600), 0, 9600), 0.01f);
}

} // namespace
