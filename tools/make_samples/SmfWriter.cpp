#include "SmfWriter.h"

#include <cstring>

namespace smfw {
namespace {

void be(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void chunk(std::vector<std::uint8_t>& out, const char* id, const std::vector<std::uint8_t>& body) {
    out.insert(out.end(), id, id + 4);
    be(out, static_cast<std::uint32_t>(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
}

} // namespace

void TrackWriter::varLen(std::uint32_t value) {
    std::uint8_t groups[4];
    int n = 0;
    do {
        groups[n++] = value & 0x7F;
        value >>= 7;
    } while (value != 0 && n < 4);
    while (n-- > 0)
        data_.push_back(groups[n] | (n > 0 ? 0x80 : 0));
}

void TrackWriter::channel(std::uint32_t delta, std::uint8_t status, std::uint8_t data1,
                          std::uint8_t data2) {
    varLen(delta);
    data_.push_back(status);
    data_.push_back(data1);
    const std::uint8_t kind = status & 0xF0;
    if (kind != 0xC0 && kind != 0xD0)
        data_.push_back(data2);
}

void TrackWriter::tempo(std::uint32_t delta, std::uint32_t microsPerQuarter) {
    varLen(delta);
    data_.insert(data_.end(), {0xFF, 0x51, 0x03});
    be(data_, microsPerQuarter, 3);
}

void TrackWriter::endOfTrack(std::uint32_t delta) {
    varLen(delta);
    data_.insert(data_.end(), {0xFF, 0x2F, 0x00});
}

void TrackWriter::raw(const std::vector<std::uint8_t>& bytes) {
    data_.insert(data_.end(), bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> header(std::uint16_t format, std::uint16_t tracks,
                                 std::uint16_t ticksPerQuarter) {
    std::vector<std::uint8_t> fields;
    be(fields, format, 2);
    be(fields, tracks, 2);
    be(fields, ticksPerQuarter, 2);
    std::vector<std::uint8_t> out;
    chunk(out, "MThd", fields);
    return out;
}

std::vector<std::uint8_t> smfFile(std::uint16_t format, std::uint16_t ticksPerQuarter,
                                  const std::vector<TrackWriter>& tracks) {
    std::vector<std::uint8_t> out =
        header(format, static_cast<std::uint16_t>(tracks.size()), ticksPerQuarter);
    for (const TrackWriter& t : tracks)
        chunk(out, "MTrk", t.bytes());
    return out;
}

std::vector<std::uint8_t> pianoNote(int key, unsigned ms) {
    constexpr std::uint16_t kTicksPerQuarter = 480;
    constexpr std::uint32_t kMicrosPerQuarter = 500000; // 120 beats per minute
    const auto ticks = static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms) * 1000 *
                                                  kTicksPerQuarter / kMicrosPerQuarter);
    TrackWriter t;
    t.tempo(0, kMicrosPerQuarter);
    t.channel(0, 0xC0, 0);        // program 0, acoustic grand piano
    t.channel(0, 0x90, key, 100); // note on
    t.channel(ticks, 0x80, key, 64);
    t.endOfTrack(0);
    return smfFile(0, kTicksPerQuarter, {t});
}

int keyOfStem(const char* stem) {
    static const char kLetters[] = "CDEFGAB";
    static const int kSemitones[] = {0, 2, 4, 5, 7, 9, 11};
    if (!stem || stem[0] < '0' || stem[0] > '9' || stem[1] == '\0' || stem[2] != '\0')
        return -1;
    const char* letter = std::strchr(kLetters, stem[1]);
    if (!letter)
        return -1;
    return 12 * (stem[0] - '0' + 1) + kSemitones[letter - kLetters];
}

} // namespace smfw
