// The ALSA sequencer, through RtMidi: its names hold the client and port
// numbers, the sequencer's identity of a port.
#include "practice/MidiSystem.h"
#include "practice/MidiWatcher.h"
#include "practice/PracticeCommon.h"

#include <RtMidi.h>
#include <alsa/asoundlib.h>

#include <mutex>

namespace practice::midi {
namespace {

void SilentAlsa(const char*, int, const char*, int, const char*, ...) {}
void SilentRtMidi(RtMidiError::Type, const std::string&, void*) {}

void OnMessage(double, std::vector<unsigned char>* message, void* relay) {
    if (message == nullptr) {
        return;
    }
    const int key = NoteOnKey(message->data(), message->size());
    if (key >= 0) {
        static_cast<Relay*>(relay)->Key(key, SteadyMs());
    }
}

// Looked for first, since RtMidi reports a missing sequencer on standard error.
bool SequencerOpens() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(&SilentAlsa); });
    snd_seq_t* probe = nullptr;
    if (snd_seq_open(&probe, "default", SND_SEQ_OPEN_INPUT, 0) != 0) {
        return false;
    }
    snd_seq_close(probe);
    return true;
}

std::unique_ptr<RtMidiIn> NewRtMidiIn() {
    try {
        auto in = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, kClientName);
        in->setErrorCallback(&SilentRtMidi, nullptr);
        return in;
    } catch (const RtMidiError&) {
        return nullptr;
    }
}

class AlsaInput : public PortInput {
public:
    explicit AlsaInput(std::unique_ptr<RtMidiIn> in) : m_in(std::move(in)) {}

private:
    std::unique_ptr<RtMidiIn> m_in;
};

class AlsaLister : public Lister {
public:
    explicit AlsaLister(std::unique_ptr<RtMidiIn> in) : m_in(std::move(in)) {}

    std::vector<SourcePort> Ports() override {
        std::vector<SourcePort> ports;
        const unsigned count = m_in->getPortCount();
        for (unsigned i = 0; i < count; ++i) {
            ports.push_back({m_in->getPortName(i), nullptr});
        }
        return ports;
    }

    std::unique_ptr<PortInput> Open(const SourcePort& port, Relay* relay) override {
        std::unique_ptr<RtMidiIn> in = NewRtMidiIn();
        if (!in) {
            return nullptr;
        }
        try {
            const unsigned count = in->getPortCount();
            for (unsigned i = 0; i < count; ++i) {
                if (in->getPortName(i) == port.name) {
                    in->setCallback(&OnMessage, relay);
                    in->ignoreTypes(true, true, true);
                    in->openPort(i, "answers");
                    return in->isPortOpen() ? std::make_unique<AlsaInput>(std::move(in)) : nullptr;
                }
            }
        } catch (const RtMidiError&) {
        }
        return nullptr;
    }

private:
    std::unique_ptr<RtMidiIn> m_in;
};

} // namespace

std::unique_ptr<Lister> ConnectAlsa() {
    if (!SequencerOpens()) {
        return nullptr;
    }
    std::unique_ptr<RtMidiIn> in = NewRtMidiIn();
    return in ? std::make_unique<AlsaLister>(std::move(in)) : nullptr;
}

} // namespace practice::midi
