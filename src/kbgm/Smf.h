// Strict, bounded reader of Standard MIDI Files (formats 0 and 1).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kbgm {

// Largest file the reader accepts.
inline constexpr std::size_t kMaxSmfBytes = 1u << 20;
// Longest song the reader accepts, in microseconds (one hour).
inline constexpr std::uint64_t kMaxSongMicros = 3600ull * 1000000ull;

// One channel message at its time from the start of the song.
struct MidiEvent {
    std::uint64_t timeUs;
    std::uint8_t status; // 0x80..0xEF
    std::uint8_t data1;
    std::uint8_t data2; // 0 for one-byte messages
};

// The channel messages of all tracks merged in time order.
struct Song {
    std::vector<MidiEvent> events;
    std::uint64_t lengthUs = 0; // time of the last end of track
};

enum class SmfError {
    None,
    TooLarge,     // over kMaxSmfBytes
    NoHeader,     // does not start with an MThd chunk
    BadHeader,    // header chunk too short, or division 0
    Unsupported,  // format 2 or above, or several tracks in format 0
    NoTracks,     // header says zero tracks
    Truncated,    // a chunk or an event runs past the end of its data
    BadEvent,     // malformed event, bad length, running status without status
    NoEndOfTrack, // a track ends without its end-of-track event
    TooLong,      // the song lasts longer than kMaxSongMicros
};

// Parses size bytes at data into song. On failure song is left empty.
SmfError parseSmf(const std::uint8_t* data, std::size_t size, Song& song);

} // namespace kbgm
