// What the MIDI watcher asks of one MIDI system (the ALSA sequencer, or JACK):
// the list of the ports other clients offer, and an input opened on one of
// them. Everything here is called on the watcher's thread only.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace practice::midi {

class Relay;

// The name of this program's clients on either system; its own ports are told by it.
inline constexpr const char* kClientName = "Solvaret";

using Deadline = std::chrono::steady_clock::time_point;

// A port another client offers: its name, and for JACK the server's handle,
// which tells a port that went and came back under the same name.
struct SourcePort {
    std::string name;
    const void* handle = nullptr;
};

// An input open on one source port, delivering its keys to a relay; closed
// when it is destroyed.
class PortInput {
public:
    virtual ~PortInput() = default;
    // After its system went away: false when the input may not be closed yet
    // and the deadline passed (see MidiJack.cpp).
    virtual bool AwaitEnd(Deadline) { return true; }
};

// The port list of one MIDI system.
class Lister {
public:
    virtual ~Lister() = default;
    virtual std::vector<SourcePort> Ports() = 0;
    // An input on this port, or nothing when it does not open.
    virtual std::unique_ptr<PortInput> Open(const SourcePort& port, Relay* relay) = 0;
    // The system went away (a JACK server that ended).
    virtual bool Lost() const { return false; }
    // The handles of the ports that went since the last call.
    virtual std::vector<const void*> TakeGone() { return {}; }
    // As PortInput::AwaitEnd, for the list's own client.
    virtual bool AwaitEnd(Deadline) { return true; }
};

// The key of a note-on (0x9n) with a velocity above 0, on any channel, kept to
// 7 bits; -1 for any other message.
inline int NoteOnKey(const unsigned char* bytes, std::size_t size) {
    if (bytes == nullptr || size < 3 || (bytes[0] & 0xF0) != 0x90 || bytes[2] == 0) {
        return -1;
    }
    return bytes[1] & 0x7F;
}

// The system's list, or nullptr when the system is not there.
std::unique_ptr<Lister> ConnectAlsa();
// onEnd runs on one of JACK's threads when the server ends.
std::unique_ptr<Lister> ConnectJack(std::function<void()> onEnd);

} // namespace practice::midi
