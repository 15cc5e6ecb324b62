#include "practice/MidiInput.h"

#include "practice/PracticeCommon.h"
#include "res/resource.h"

#include <RtMidi.h>
#include <alsa/asoundlib.h>
#include <jack/jack.h>

#include <cstdio>
#include <set>

namespace practice {
namespace {
constexpr const char* kClientName = "Solvaret";
// A second note-on this soon after the one counted is part of the same touch.
constexpr qint64 kSameTouchMs = 50;

void Silent(const char*) {}
void SilentAlsa(const char*, int, const char*, int, const char*, ...) {}
void SilentRtMidi(RtMidiError::Type, const std::string&, void*) {}

void OnMessage(double, std::vector<unsigned char>* message, void* self) {
    if (message != nullptr) {
        static_cast<MidiInput*>(self)->Received(*message);
    }
}

// True when a JACK server answers (without starting one).
bool JackServerRuns() {
    jack_status_t status{};
    jack_client_t* probe = jack_client_open("solvaret-probe", JackNoStartServer, &status);
    if (probe == nullptr) {
        return false;
    }
    jack_client_close(probe);
    return true;
}

// True when the ALSA sequencer opens.
bool AlsaSequencerOpens() {
    snd_seq_t* probe = nullptr;
    if (snd_seq_open(&probe, "default", SND_SEQ_OPEN_INPUT, 0) != 0) {
        return false;
    }
    snd_seq_close(probe);
    return true;
}

// A new input of this API, or nullptr when its MIDI system is not there
// (looked for first, since RtMidi reports a missing one on standard error).
std::unique_ptr<RtMidiIn> NewInput(RtMidi::Api api) {
    if (api == RtMidi::UNIX_JACK ? !JackServerRuns() : !AlsaSequencerOpens()) {
        return nullptr;
    }
    try {
        auto input = std::make_unique<RtMidiIn>(api, kClientName);
        input->setErrorCallback(&SilentRtMidi, nullptr);
        return input;
    } catch (const RtMidiError&) {
        return nullptr;
    }
}
} // namespace

MidiInput::MidiInput(KeyHandler onKey, int pollMs) : m_onKey(std::move(onKey)) {
    // JACK's and ALSA's libraries would print each failed look for their system.
    jack_set_error_function(&Silent);
    jack_set_info_function(&Silent);
    snd_lib_error_set_handler(&SilentAlsa);
    connect(&m_poll, &QTimer::timeout, this, &MidiInput::Poll);
    m_poll.start(pollMs);
    Poll();
}

MidiInput::~MidiInput() {
    // The inputs' threads end here, before this object that they post to.
    m_ports.clear();
    m_listers.clear();
}

void MidiInput::Poll() {
    for (RtMidi::Api api : {RtMidi::LINUX_ALSA, RtMidi::UNIX_JACK}) {
        PollApi(int(api));
    }
    if (m_listers.empty() && !m_toldUnavailable) {
        m_toldUnavailable = true;
        std::fprintf(stderr, "%s\n", Text(IDS_MIDI_UNAVAILABLE).toUtf8().constData());
    }
}

void MidiInput::PollApi(int apiNumber) {
    const auto api = RtMidi::Api(apiNumber);
    auto lister = m_listers.find(apiNumber);
    if (lister == m_listers.end()) {
        std::unique_ptr<RtMidiIn> input = NewInput(api);
        if (!input) {
            return;
        }
        lister = m_listers.emplace(apiNumber, std::move(input)).first;
    }
    const std::string prefix = std::to_string(apiNumber) + ":";
    std::set<std::string> present;
    const unsigned count = lister->second->getPortCount();
    for (unsigned i = 0; i < count; ++i) {
        const std::string name = lister->second->getPortName(i);
        if (name.empty() || name.rfind(kClientName, 0) == 0) {
            continue; // our own ports
        }
        const std::string id = prefix + name;
        present.insert(id);
        if (m_ports.count(id) != 0) {
            continue;
        }
        std::unique_ptr<RtMidiIn> input = NewInput(api);
        if (!input) {
            continue;
        }
        try {
            input->setCallback(&OnMessage, this);
            input->ignoreTypes(true, true, true);
            input->openPort(i, "answers");
        } catch (const RtMidiError&) {
            continue;
        }
        if (input->isPortOpen()) {
            m_ports.emplace(id, std::move(input));
        }
    }
    // A port that has gone is closed; when it comes back it is opened anew.
    for (auto it = m_ports.begin(); it != m_ports.end();) {
        if (it->first.rfind(prefix, 0) == 0 && present.count(it->first) == 0) {
            it = m_ports.erase(it);
        } else {
            ++it;
        }
    }
}

void MidiInput::Received(const std::vector<unsigned char>& message) {
    if (message.size() < 3 || (message[0] & 0xF0) != 0x90 || message[2] == 0) {
        return;
    }
    const int key = message[1] & 0x7F;
    const qint64 at = SteadyMs();
    QMetaObject::invokeMethod(
        this, [this, key, at] { Deliver(key, at); }, Qt::QueuedConnection);
}

void MidiInput::Deliver(int key, qint64 atMs) {
    if (atMs - m_lastCounted < kSameTouchMs) {
        return;
    }
    m_lastCounted = atMs;
    m_onKey(key, atMs);
}

} // namespace practice
