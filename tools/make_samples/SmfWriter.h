// A small writer of Standard MIDI Files.
#pragma once

#include <cstdint>
#include <vector>

namespace smfw {

// The events of one track chunk, each after a delta time in ticks.
class TrackWriter {
public:
    void channel(std::uint32_t delta, std::uint8_t status, std::uint8_t data1,
                 std::uint8_t data2 = 0);
    void tempo(std::uint32_t delta, std::uint32_t microsPerQuarter);
    void endOfTrack(std::uint32_t delta);
    // Bytes taken as they are, for events of any kind, well-formed or not.
    void raw(const std::vector<std::uint8_t>& bytes);
    void varLen(std::uint32_t value);
    const std::vector<std::uint8_t>& bytes() const { return data_; }

private:
    std::vector<std::uint8_t> data_;
};

// The MThd chunk alone, with whatever numbers it is given.
std::vector<std::uint8_t> header(std::uint16_t format, std::uint16_t tracks,
                                 std::uint16_t ticksPerQuarter);

// A whole file: the MThd chunk, then one MTrk chunk per track.
std::vector<std::uint8_t> smfFile(std::uint16_t format, std::uint16_t ticksPerQuarter,
                                  const std::vector<TrackWriter>& tracks);

// One piano note (General MIDI program 0) of the given key, held for ms milliseconds.
std::vector<std::uint8_t> pianoNote(int key, unsigned ms);

// MIDI key of a note-table stem, octave digit then letter ("4C" is 60), or -1.
int keyOfStem(const char* stem);

} // namespace smfw
