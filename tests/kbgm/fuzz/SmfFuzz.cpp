// libFuzzer entry point: the MIDI file reader on arbitrary bytes.
#include "Smf.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kbgm::Song song;
    const kbgm::SmfError e = kbgm::parseSmf(data, size, song);
    // What the reader accepts must be playable: events in time order within the limits.
    if (e == kbgm::SmfError::None) {
        std::uint64_t last = 0;
        for (const kbgm::MidiEvent& m : song.events) {
            if (m.timeUs < last || m.timeUs > kbgm::kMaxSongMicros || m.status < 0x80 ||
                m.status > 0xEF || m.data1 > 0x7F || m.data2 > 0x7F)
                std::abort();
            last = m.timeUs;
        }
    } else if (!song.events.empty()) {
        std::abort();
    }
    return 0;
}
