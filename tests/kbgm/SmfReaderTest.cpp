// The MIDI file reader on hand-made files, well-formed and not.
#include "Offline.h"
#include "Smf.h"
#include "SmfWriter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using kbgm::SmfError;

kbgm::SmfError parse(const Bytes& b, kbgm::Song& song) {
    return kbgm::parseSmf(b.data(), b.size(), song);
}

// A header with the given fields, then the given bytes.
Bytes header(std::uint16_t format, std::uint16_t tracks, std::uint16_t division, Bytes rest = {}) {
    return with(smfw::header(format, tracks, division), rest);
}

// A format 0 file with one track holding exactly body, at 480 ticks per quarter.
Bytes oneTrack(const Bytes& body) {
    smfw::TrackWriter t;
    t.raw(body);
    return smfw::smfFile(0, 480, {t});
}

TEST(SmfReader, ReadsTheSampleFile) {
    kbgm::Song song;
    ASSERT_EQ(parse(smfw::pianoNote(60, 1000), song), SmfError::None);
    ASSERT_EQ(song.events.size(), 3u);
    EXPECT_EQ(song.events[0].status, 0xC0); // program 0
    EXPECT_EQ(song.events[0].data1, 0);
    EXPECT_EQ(song.events[1].status, 0x90);
    EXPECT_EQ(song.events[1].data1, 60);
    EXPECT_EQ(song.events[1].timeUs, 0u);
    EXPECT_EQ(song.events[2].status, 0x80);
    EXPECT_EQ(song.events[2].timeUs, 1000000u);
    EXPECT_EQ(song.lengthUs, 1000000u);
}

TEST(SmfReader, RunningStatusAndSkippedMessages) {
    kbgm::Song song;
    ASSERT_EQ(parse(oneTrack({0x00, 0x90, 60,   100,             // note on
                              0x60, 62,   100,                   // running status, 96 ticks later
                              0x00, 0xF0, 0x02, 1,    0xF7,      // system exclusive
                              0x00, 0xFF, 0x01, 0x02, 'h',  'i', // text
                              0x00, 0xC1, 5,                     // one data byte
                              0x00, 0xFF, 0x2F, 0x00}),
                    song),
              SmfError::None);
    ASSERT_EQ(song.events.size(), 3u);
    EXPECT_EQ(song.events[1].status, 0x90);
    EXPECT_EQ(song.events[1].data1, 62);
    EXPECT_EQ(song.events[1].timeUs, 100000u); // 96 ticks at 120 beats per minute
    EXPECT_EQ(song.events[2].status, 0xC1);
    EXPECT_EQ(song.events[2].data1, 5);
}

TEST(SmfReader, TempoOfTheFirstTrackTimesTheOthers) {
    smfw::TrackWriter conductor, notes;
    conductor.tempo(0, 1000000);  // 60 beats per minute
    conductor.tempo(960, 250000); // 240 beats per minute from the third beat on
    conductor.endOfTrack(0);
    notes.channel(480, 0x90, 60, 100);
    notes.channel(960, 0x80, 60, 0);
    notes.endOfTrack(0);
    kbgm::Song song;
    ASSERT_EQ(parse(smfw::smfFile(1, 480, {conductor, notes}), song), SmfError::None);
    ASSERT_EQ(song.events.size(), 2u);
    EXPECT_EQ(song.events[0].timeUs, 1000000u);
    EXPECT_EQ(song.events[1].timeUs, 2250000u); // two slow beats, then one fast beat
}

TEST(SmfReader, SmpteDivision) {
    smfw::TrackWriter t;
    t.channel(500, 0x90, 60, 100);
    t.endOfTrack(0);
    Bytes file = smfw::smfFile(0, 0, {t});
    file[12] = 0xE7; // -25 frames per second
    file[13] = 40;   // 40 ticks per frame: 1000 ticks per second
    kbgm::Song song;
    ASSERT_EQ(parse(file, song), SmfError::None);
    EXPECT_EQ(song.events.at(0).timeUs, 500000u);
}

TEST(SmfReader, SkipsChunksOfUnknownType) {
    Bytes file = header(0, 1, 480, {'X', 'Y', 'Z', 'W', 0, 0, 0, 2, 1, 2});
    const Bytes track = oneTrack({0x00, 0x90, 60, 1, 0x00, 0xFF, 0x2F, 0x00});
    file.insert(file.end(), track.begin() + 14, track.end());
    kbgm::Song song;
    EXPECT_EQ(parse(file, song), SmfError::None);
    EXPECT_EQ(song.events.size(), 1u);
}

struct BadCase {
    const char* name;
    Bytes bytes;
    SmfError expected;
};

class SmfReaderRejects : public ::testing::TestWithParam<BadCase> {};

TEST_P(SmfReaderRejects, BadFile) {
    kbgm::Song song;
    song.events.push_back({1, 0x90, 1, 1});
    EXPECT_EQ(parse(GetParam().bytes, song), GetParam().expected);
    EXPECT_TRUE(song.events.empty());
}

const Bytes kEnd = {0x00, 0xFF, 0x2F, 0x00};

INSTANTIATE_TEST_SUITE_P(
    Table, SmfReaderRejects,
    ::testing::Values(
        BadCase{"Empty", {}, SmfError::NoHeader},
        BadCase{"NotMThd", {'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96}, SmfError::NoHeader},
        BadCase{"HeaderCut", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0}, SmfError::Truncated},
        BadCase{
            "HeaderTooShort", {'M', 'T', 'h', 'd', 0, 0, 0, 4, 0, 0, 0, 1}, SmfError::BadHeader},
        BadCase{"HeaderLengthAbsurd",
                {'M', 'T', 'h', 'd', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1, 0, 96},
                SmfError::Truncated},
        BadCase{"Format2", header(2, 1, 480), SmfError::Unsupported},
        BadCase{"Format0TwoTracks", header(0, 2, 480), SmfError::Unsupported},
        BadCase{"ZeroTracks", header(1, 0, 480), SmfError::NoTracks},
        BadCase{"DivisionZero", header(0, 1, 0), SmfError::BadHeader},
        BadCase{"SmpteRateUnknown",
                with(header(0, 1, 0xF028), {'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0}),
                SmfError::BadHeader},
        BadCase{"TrackMissing", header(0, 1, 480), SmfError::Truncated},
        BadCase{"TrackLengthAbsurd",
                header(0, 1, 480, {'M', 'T', 'r', 'k', 0xFF, 0xFF, 0xFF, 0xF0, 0, 0xFF, 0x2F, 0}),
                SmfError::Truncated},
        BadCase{"FewerTracksThanHeader",
                header(1, 2, 480, {'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0}),
                SmfError::Truncated},
        BadCase{"EventCut", oneTrack({0x00, 0x90, 60}), SmfError::Truncated},
        BadCase{"DeltaCut", oneTrack({0x81}), SmfError::Truncated},
        BadCase{"DeltaTooLong", oneTrack(with({0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 1, 1}, kEnd)),
                SmfError::BadEvent},
        BadCase{"RunningStatusWithoutStatus", oneTrack(with({0x00, 60, 100}, kEnd)),
                SmfError::BadEvent},
        BadCase{"RunningStatusAfterMeta",
                oneTrack(with({0x00, 0x90, 60, 1, 0x00, 0xFF, 0x01, 0x00, 0x00, 61, 1}, kEnd)),
                SmfError::BadEvent},
        BadCase{"DataByteWithTopBit", oneTrack(with({0x00, 0x90, 60, 0x80}, kEnd)),
                SmfError::BadEvent},
        BadCase{"SystemCommonStatus", oneTrack(with({0x00, 0xF2, 1, 1}, kEnd)), SmfError::BadEvent},
        BadCase{"SysexPastTrack", oneTrack({0x00, 0xF0, 0x8F, 0xFF, 0xFF, 0x7F, 0xF7}),
                SmfError::Truncated},
        BadCase{"MetaPastTrack", oneTrack({0x00, 0xFF, 0x01, 0x7F, 'x'}), SmfError::Truncated},
        BadCase{"TempoWrongLength", oneTrack(with({0x00, 0xFF, 0x51, 0x02, 1, 2}, kEnd)),
                SmfError::BadEvent},
        BadCase{"TempoZero", oneTrack(with({0x00, 0xFF, 0x51, 0x03, 0, 0, 0}, kEnd)),
                SmfError::BadEvent},
        BadCase{"EndOfTrackWithData", oneTrack({0x00, 0xFF, 0x2F, 0x01, 0}), SmfError::BadEvent},
        BadCase{"NoEndOfTrack", oneTrack({0x00, 0x90, 60, 100}), SmfError::NoEndOfTrack},
        BadCase{"LastsLongerThanAnHour",
                oneTrack({0x00, 0xFF, 0x51, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x90,
                          60, 1, 0x00, 0xFF, 0x2F, 0x00}),
                SmfError::TooLong},
        BadCase{"OverOneMebibyte", with(header(0, 1, 480), Bytes((1u << 20) - 13, 0)),
                SmfError::TooLarge}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
