/*
 * Turns the bytes of a MIDI file into a Song in two stages. First each track chunk is read on its
 * own into one shared list of tick-stamped events, tempo changes and track ends included. Only
 * then is that list sorted and its ticks turned into microseconds, since a tempo event in one
 * track changes the timing of the others. The first error ends the work and is handed up
 * unchanged.
 */
#include "Smf.h"

#include <algorithm>

namespace kbgm {
namespace {

// Tick-stamped event of one track, before the tracks are merged.
struct TickEvent {
    // Cannot overflow: a file of at most 2^20 bytes holds fewer than 2^20 deltas, each below 2^28,
    // so the sum stays under 2^48.
    std::uint64_t tick;
    std::uint32_t tempo; // microseconds per quarter for a tempo event, else 0
    MidiEvent event;
};

// Bounds-checked reader over bytes it does not own. A failed be() or skip() leaves the position
// where it was; a failed varLen() has already consumed bytes, which readTrack relies on.
class Cursor {
public:
    Cursor(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
    std::size_t left() const { return static_cast<std::size_t>(end_ - p_); }
    bool byte(std::uint8_t& out) {
        if (p_ == end_)
            return false;
        out = *p_++;
        return true;
    }
    bool peek(std::uint8_t& out) const {
        if (p_ == end_)
            return false;
        out = *p_;
        return true;
    }
    bool be(int bytes, std::uint32_t& out) {
        if (left() < static_cast<std::size_t>(bytes))
            return false;
        out = 0;
        for (int i = 0; i < bytes; ++i)
            out = (out << 8) | *p_++;
        return true;
    }
    // Variable-length quantity of at most four bytes.
    bool varLen(std::uint32_t& out) {
        // Seven bits per byte, high bit set on all but the last: 0x81 0x48 gives (1 << 7) | 0x48 =
        // 200. A fourth byte that still has its high bit set fails.
        out = 0;
        for (int i = 0; i < 4; ++i) {
            std::uint8_t b;
            if (!byte(b))
                return false;
            out = (out << 7) | (b & 0x7F);
            if (!(b & 0x80))
                return true;
        }
        return false;
    }
    bool skip(std::size_t n) {
        // Compares lengths instead of computing p_ + n first, which could point past the buffer
        // for a large n.
        if (left() < n)
            return false;
        p_ += n;
        return true;
    }
    const std::uint8_t* here() const { return p_; }

private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
};

// Valid for channel statuses only (0x80 to 0xEF). Program change and channel pressure carry one
// data byte, the other kinds two.
int dataBytes(std::uint8_t status) {
    const std::uint8_t kind = status & 0xF0;
    return (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
}

// The data bytes of a channel event whose status byte has been read.
SmfError readChannelEvent(Cursor& track, std::uint64_t tick, std::uint8_t status,
                          std::vector<TickEvent>& out) {
    // The time stays 0 until merge() fills it in, and data2 stays 0 when the message has one data
    // byte.
    TickEvent e{tick, 0, {0, status, 0, 0}};
    const int n = dataBytes(status);
    for (int i = 0; i < n; ++i) {
        std::uint8_t d;
        if (!track.byte(d))
            return SmfError::Truncated;
        // A set high bit marks a status byte, so the event was cut short by another one.
        if (d & 0x80)
            return SmfError::BadEvent;
        (i == 0 ? e.event.data1 : e.event.data2) = d;
    }
    out.push_back(e);
    return SmfError::None;
}

// A system-exclusive event after its status byte: skipped whole.
SmfError skipSysEx(Cursor& track) {
    std::uint32_t len;
    if (!track.varLen(len) || !track.skip(len))
        return SmfError::Truncated;
    return SmfError::None;
}

// A meta event after its 0xFF. Keeps the end of the track and tempo changes,
// skips the rest; `ended` tells that the end of the track was read.
SmfError readMetaEvent(Cursor& track, std::uint64_t tick, std::vector<TickEvent>& out,
                       bool& ended) {
    std::uint8_t type;
    std::uint32_t len;
    if (!track.byte(type) || !track.varLen(len))
        return SmfError::Truncated;
    if (type & 0x80)
        return SmfError::BadEvent;
    const std::uint8_t* body = track.here();
    if (!track.skip(len))
        return SmfError::Truncated;
    if (type == 0x2F) {
        if (len != 0)
            return SmfError::BadEvent;
        // Status 0xFF marks the entry for merge(), which uses it up; it does not reach the Song.
        out.push_back({tick, 0, {0, 0xFF, 0x2F, 0}});
        ended = true;
    } else if (type == 0x51) {
        if (len != 3)
            return SmfError::BadEvent;
        // The three bytes are in bounds because skip(len) succeeded with len 3. For example 07 A1
        // 20 gives 500000.
        const std::uint32_t tempo = (body[0] << 16) | (body[1] << 8) | body[2];
        if (tempo == 0)
            return SmfError::BadEvent;
        out.push_back({tick, tempo, {0, 0xFF, 0x51, 0}});
    }
    return SmfError::None;
}

// Reads one chunk up to its end-of-track event and ignores bytes after it. The cursor is a copy,
// so the caller's position does not move.
SmfError readTrack(Cursor track, std::vector<TickEvent>& out) {
    std::uint64_t tick = 0;
    std::uint8_t running = 0;
    bool ended = false;
    while (track.left() > 0) {
        std::uint32_t delta;
        // Tells the two failures of varLen() apart: data that ran out leaves nothing, an overlong
        // quantity normally leaves bytes behind.
        if (!track.varLen(delta))
            return track.left() == 0 ? SmfError::Truncated : SmfError::BadEvent;
        tick += delta;
        std::uint8_t first;
        if (!track.peek(first))
            return SmfError::Truncated;
        // Running status: a first byte without the high bit is already data, so it is only peeked
        // at and left for readChannelEvent(). In 90 3C 40 00 3E 40 the second event, after delta
        // 00, reuses 90.
        std::uint8_t status = running;
        if (first & 0x80) {
            track.byte(status);
        } else if (running == 0) {
            return SmfError::BadEvent;
        }
        // Stays BadEvent for the statuses from 0xF0 up that no branch below handles, such as 0xF1
        // or 0xF8.
        SmfError e = SmfError::BadEvent;
        if (status < 0xF0) {
            running = status;
            e = readChannelEvent(track, tick, status, out);
        } else {
            running = 0; // system exclusive and meta events cancel running status
            if (status == 0xF0 || status == 0xF7)
                e = skipSysEx(track);
            else if (status == 0xFF)
                e = readMetaEvent(track, tick, out, ended);
        }
        if (e != SmfError::None || ended)
            return e;
    }
    return SmfError::NoEndOfTrack;
}

// Converts ticks to microseconds, following the tempo events of all tracks.
class Clock {
public:
    explicit Clock(std::uint32_t division) {
        // The high byte is the negated frame rate: 0xE728 means 25 frames of 40 ticks, so 1000
        // ticks per second and 1000 microseconds per tick.
        if (division & 0x8000) {
            // SMPTE: frames per second (29 stands for 29.97) times ticks per frame.
            const int fps = -static_cast<std::int8_t>(division >> 8);
            const unsigned perFrame = division & 0xFF;
            smpte_ = true;
            // Returning here leaves usDen_ at 0, as zero ticks per frame also does, and valid()
            // then reports the division as unusable.
            if (fps != 24 && fps != 25 && fps != 29 && fps != 30)
                return;
            usNum_ = fps == 29 ? 1001000000ull : 1000000ull;
            usDen_ = (fps == 29 ? 30000ull : static_cast<unsigned>(fps)) * perFrame;
        } else {
            usDen_ = division;
        }
    }
    bool valid() const { return usDen_ != 0; }
    void setTempo(std::uint64_t tick, std::uint32_t tempo) {
        if (smpte_)
            return;
        // Must come first: at() still needs the old base and tempo. With division 480, tick 480
        // lies at 500000; after a change there to 250000, tick 960 lies at 750000.
        baseUs_ = at(tick);
        baseTick_ = tick;
        tempo_ = tempo;
    }
    // The tick must not lie before baseTick_, as the subtraction is unsigned. The product can pass
    // 64 bits (48-bit ticks times a 24-bit tempo), hence the wider type.
    unsigned __int128 at(std::uint64_t tick) const {
        const unsigned __int128 num = smpte_ ? usNum_ : tempo_;
        return baseUs_ + static_cast<unsigned __int128>(tick - baseTick_) * num / usDen_;
    }

private:
    bool smpte_ = false;
    std::uint64_t usNum_ = 0;
    std::uint64_t usDen_ = 0;
    std::uint32_t tempo_ = 500000; // 120 beats per minute until a tempo event
    std::uint64_t baseTick_ = 0;
    unsigned __int128 baseUs_ = 0;
};

SmfError merge(std::vector<TickEvent>& all, std::uint32_t division, Song& song) {
    // Clock needs ascending ticks. A stable sort also keeps events of the same tick in file order,
    // so a note-off written before a note-on stays before it.
    std::stable_sort(all.begin(), all.end(),
                     [](const TickEvent& a, const TickEvent& b) { return a.tick < b.tick; });
    Clock clock(division);
    if (!clock.valid())
        return SmfError::BadHeader;
    for (const TickEvent& e : all) {
        const unsigned __int128 us = clock.at(e.tick);
        // Checked for tempo and end-of-track entries too, so a long silent tail also fails. It
        // makes the casts to 64 bits below lossless.
        if (us > kMaxSongMicros)
            return SmfError::TooLong;
        if (e.event.status != 0xFF) {
            MidiEvent m = e.event;
            m.timeUs = static_cast<std::uint64_t>(us);
            song.events.push_back(m);
        } else if (e.event.data1 == 0x51) {
            clock.setTempo(e.tick, e.tempo);
        } else {
            song.lengthUs = std::max(song.lengthUs, static_cast<std::uint64_t>(us));
        }
    }
    return SmfError::None;
}

SmfError parse(const std::uint8_t* data, std::size_t size, Song& song) {
    if (size > kMaxSmfBytes)
        return SmfError::TooLarge;
    Cursor file(data, size);
    std::uint32_t id, len;
    if (!file.be(4, id) || id != 0x4D546864 /* MThd */)
        return SmfError::NoHeader;
    if (!file.be(4, len))
        return SmfError::Truncated;
    if (len < 6)
        return SmfError::BadHeader;
    std::uint32_t format, tracks, division;
    // A header longer than six bytes is accepted and its extra bytes are skipped.
    if (!file.be(2, format) || !file.be(2, tracks) || !file.be(2, division) || !file.skip(len - 6))
        return SmfError::Truncated;
    if (format > 1)
        return SmfError::Unsupported;
    if (tracks == 0)
        return SmfError::NoTracks;
    if (format == 0 && tracks != 1)
        return SmfError::Unsupported;
    if (division == 0)
        return SmfError::BadHeader;

    std::vector<TickEvent> all;
    // Only track chunks count towards the header's number; anything after the last of them is not
    // read. Every pass consumes at least the eight bytes of id and length, so the loop ends.
    for (std::uint32_t found = 0; found < tracks;) {
        if (!file.be(4, id) || !file.be(4, len) || len > file.left())
            return SmfError::Truncated;
        // The chunk gets a cursor of its own, so that a malformed event cannot read on into the
        // next chunk.
        Cursor chunk(file.here(), len);
        file.skip(len);
        if (id != 0x4D54726B /* MTrk */)
            continue; // chunks of unknown type are skipped
        if (const SmfError e = readTrack(chunk, all); e != SmfError::None)
            return e;
        ++found;
    }
    return merge(all, division, song);
}

} // namespace

SmfError parseSmf(const std::uint8_t* data, std::size_t size, Song& song) {
    song = Song{};
    const SmfError e = parse(data, size, song);
    // merge() may have added events before it met one past the time limit.
    if (e != SmfError::None)
        song = Song{};
    return e;
}

} // namespace kbgm
