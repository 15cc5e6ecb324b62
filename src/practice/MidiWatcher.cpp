#include "practice/MidiWatcher.h"

#include "practice/PracticeCommon.h"

#include <RtMidi.h>
#include <alsa/asoundlib.h>
#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <optional>

namespace practice::midi {

struct MidiWatcher::Control {
    int api = 0;
    std::shared_ptr<Relay> relay;
    std::chrono::milliseconds pollEvery{2000};
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t requested = 1; // the first look is asked for by starting
    bool wake = false;           // the MIDI system went away: look again now
    bool ended = false;
    std::atomic<bool> stop{false};
};

namespace {
using Control = MidiWatcher::Control;

constexpr const char* kClientName = "Solvaret";
constexpr const char* kListerName = "Solvaret-list";

void Silent(const char*) {}
void SilentAlsa(const char*, int, const char*, int, const char*, ...) {}
void SilentRtMidi(RtMidiError::Type, const std::string&, void*) {}

// JACK's and ALSA's libraries would print each failed look for their system.
void QuietLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        jack_set_error_function(&Silent);
        jack_set_info_function(&Silent);
        snd_lib_error_set_handler(&SilentAlsa);
    });
}

bool Ours(const std::string& name) {
    return name.rfind(kClientName, 0) == 0;
}

// Only note-ons with a velocity above 0 count, on any channel.
void OnMessage(double, std::vector<unsigned char>* message, void* relay) {
    if (message == nullptr || message->size() < 3 || ((*message)[0] & 0xF0) != 0x90 ||
        (*message)[2] == 0) {
        return;
    }
    static_cast<Relay*>(relay)->Key((*message)[1] & 0x7F, SteadyMs());
}

// A port another client offers: its name, and for JACK the server's handle,
// which tells a port that went and came back under the same name.
struct SourcePort {
    std::string name;
    const void* handle = nullptr;
};

// The port list of one MIDI system.
class Lister {
public:
    virtual ~Lister() = default;
    virtual std::vector<SourcePort> Ports() = 0;
    // The system went away (a JACK server that ended).
    virtual bool Lost() const { return false; }
    // The handles of the ports that went since the last call.
    virtual std::vector<const void*> TakeGone() { return {}; }
};

// The ALSA sequencer's list, through RtMidi; its names hold the client and port
// numbers, the sequencer's identity of a port.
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

private:
    std::unique_ptr<RtMidiIn> m_in;
};

// The opens and closes of this process's JACK clients, one at a time. Once a server has
// ended, JACK's library frees every client left of it at the next client open in the
// process (whoever opens): a client of an ended server is closed only while no open came
// after its end, and forgotten otherwise.
class JackClients {
public:
    // Held around an open; born tells the client's age to MayClose.
    static std::unique_lock<std::mutex> Opening(std::uint64_t& born) {
        std::unique_lock lock(Mutex());
        born = s_endsAtLastOpen = s_ends;
        return lock;
    }
    static std::unique_lock<std::mutex> Closing() { return std::unique_lock(Mutex()); }
    // Under Closing(): false when the library may have freed the client.
    static bool MayClose(std::uint64_t born) { return born >= s_endsAtLastOpen; }
    // On JACK's threads, as a server's end is heard.
    static void ServerEnded() { ++s_ends; }

private:
    static std::mutex& Mutex() {
        static auto* mutex = new std::mutex; // never destroyed: a held watcher may outlive main
        return *mutex;
    }
    static inline std::atomic<std::uint64_t> s_ends{0};
    static inline std::uint64_t s_endsAtLastOpen = 0;
};

// A JACK client of its own that lists the MIDI outputs and hears of ports that go
// and of the server's end.
class JackLister : public Lister {
public:
    JackLister(jack_client_t* client, std::uint64_t born, Control& control)
        : m_client(client), m_born(born), m_control(control) {}
    ~JackLister() override {
        auto lock = JackClients::Closing();
        if (JackClients::MayClose(m_born)) {
            jack_client_close(m_client);
        }
    }

    static std::unique_ptr<JackLister> Connect(Control& control) {
        std::uint64_t born = 0;
        jack_client_t* client = nullptr;
        {
            auto lock = JackClients::Opening(born);
            jack_status_t status{};
            client = jack_client_open(kListerName, JackNoStartServer, &status);
        }
        if (client == nullptr) {
            return nullptr;
        }
        auto lister = std::make_unique<JackLister>(client, born, control);
        jack_on_shutdown(client, &JackLister::OnShutdown, lister.get());
        jack_set_port_registration_callback(client, &JackLister::OnRegistration, lister.get());
        if (jack_activate(client) != 0) {
            return nullptr;
        }
        return lister;
    }

    std::vector<SourcePort> Ports() override {
        std::vector<SourcePort> ports;
        const char** names =
            jack_get_ports(m_client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput);
        for (const char** name = names; name != nullptr && *name != nullptr; ++name) {
            ports.push_back({*name, jack_port_by_name(m_client, *name)});
        }
        jack_free(names);
        return ports;
    }
    bool Lost() const override { return m_lost; }
    std::vector<const void*> TakeGone() override {
        std::lock_guard lock(m_goneMutex);
        return std::exchange(m_gone, {});
    }

private:
    // On JACK's own threads.
    static void OnShutdown(void* self) {
        auto* lister = static_cast<JackLister*>(self);
        JackClients::ServerEnded();
        lister->m_lost = true;
        std::lock_guard lock(lister->m_control.mutex);
        lister->m_control.wake = true;
        lister->m_control.changed.notify_all();
    }
    static void OnRegistration(jack_port_id_t port, int registered, void* self) {
        if (registered != 0) {
            return;
        }
        auto* lister = static_cast<JackLister*>(self);
        const void* handle = jack_port_by_id(lister->m_client, port);
        std::lock_guard lock(lister->m_goneMutex);
        lister->m_gone.push_back(handle);
    }

    jack_client_t* m_client;
    std::uint64_t m_born;
    Control& m_control;
    std::atomic<bool> m_lost{false};
    std::mutex m_goneMutex;
    std::vector<const void*> m_gone;
};

bool AlsaSequencerOpens() {
    snd_seq_t* probe = nullptr;
    if (snd_seq_open(&probe, "default", SND_SEQ_OPEN_INPUT, 0) != 0) {
        return false;
    }
    snd_seq_close(probe);
    return true;
}

// born: see JackClients.
std::unique_ptr<RtMidiIn> NewRtMidiIn(RtMidi::Api api, std::uint64_t& born) {
    try {
        // A JACK input is a JACK client of its own, opened at once.
        std::unique_lock<std::mutex> lock;
        if (api == RtMidi::UNIX_JACK) {
            lock = JackClients::Opening(born);
        }
        auto in = std::make_unique<RtMidiIn>(api, kClientName);
        in->setErrorCallback(&SilentRtMidi, nullptr);
        return in;
    } catch (const RtMidiError&) {
        return nullptr;
    }
}

// The system's list, or nullptr when the system is not there (looked for first
// for ALSA, since RtMidi reports a missing sequencer on standard error).
std::unique_ptr<Lister> ConnectLister(Control& control) {
    if (control.api == RtMidi::UNIX_JACK) {
        return JackLister::Connect(control);
    }
    if (!AlsaSequencerOpens()) {
        return nullptr;
    }
    std::uint64_t born = 0;
    std::unique_ptr<RtMidiIn> in = NewRtMidiIn(RtMidi::LINUX_ALSA, born);
    return in ? std::make_unique<AlsaLister>(std::move(in)) : nullptr;
}

// An open input and the source port's handle; a JACK one knows its age for JackClients.
struct Input {
    Input(const void* source, std::uint64_t age, std::unique_ptr<RtMidiIn> input)
        : handle(source), born(age), in(std::move(input)) {}
    Input(Input&&) = default;
    ~Input() {
        if (!in || in->getCurrentApi() != RtMidi::UNIX_JACK) {
            return;
        }
        auto lock = JackClients::Closing();
        if (JackClients::MayClose(born)) {
            in.reset();
        } else {
            (void)in.release(); // freed by JACK's library already
        }
    }
    const void* handle = nullptr;
    std::uint64_t born = 0;
    std::unique_ptr<RtMidiIn> in;
};

// An input on the port of this name, or nothing when it does not open.
std::optional<Input> OpenInput(RtMidi::Api api, const SourcePort& port, Relay* relay) {
    std::uint64_t born = 0;
    std::unique_ptr<RtMidiIn> in = NewRtMidiIn(api, born);
    if (!in) {
        return std::nullopt;
    }
    Input input(port.handle, born, std::move(in));
    try {
        const unsigned count = input.in->getPortCount();
        for (unsigned i = 0; i < count; ++i) {
            if (input.in->getPortName(i) == port.name) {
                input.in->setCallback(&OnMessage, relay);
                input.in->ignoreTypes(true, true, true);
                input.in->openPort(i, "answers");
                return input.in->isPortOpen() ? std::optional<Input>(std::move(input))
                                              : std::nullopt;
            }
        }
    } catch (const RtMidiError&) {
    }
    return std::nullopt;
}

// The watcher's thread: everything it touches is its own or in control.
class Watch {
public:
    explicit Watch(std::shared_ptr<Control> control) : m_control(std::move(control)) {}

    void Run() {
        Control& c = *m_control;
        std::unique_lock lock(c.mutex);
        while (!c.stop) {
            const std::uint64_t ticket = c.requested;
            c.wake = false;
            lock.unlock();
            Look();
            c.relay->Report(Report(ticket));
            lock.lock();
            c.changed.wait_for(lock, c.pollEvery,
                               [&] { return c.stop || c.wake || c.requested != ticket; });
        }
        lock.unlock();
        // The inputs' threads end here, before the relay they post to can go.
        m_inputs.clear();
        m_lister.reset();
        lock.lock();
        c.ended = true;
        c.changed.notify_all();
    }

private:
    void Look() {
        if (m_lister && m_lister->Lost()) {
            m_inputs.clear(); // their clients went with the server
            m_lister.reset();
        }
        if (!m_lister) {
            m_lister = ConnectLister(*m_control);
            if (!m_lister) {
                return;
            }
        }
        const std::vector<const void*> gone = m_lister->TakeGone();
        const std::vector<SourcePort> present = m_lister->Ports();
        // A port that went is closed, also when one of the same name came in its place:
        // the new one is opened anew.
        std::erase_if(m_inputs, [&](const auto& entry) {
            const auto now = std::find_if(present.begin(), present.end(), [&](const SourcePort& p) {
                return p.name == entry.first;
            });
            return now == present.end() || now->handle != entry.second.handle ||
                   std::find(gone.begin(), gone.end(), entry.second.handle) != gone.end();
        });
        const auto api = RtMidi::Api(m_control->api);
        for (const SourcePort& port : present) {
            if (m_control->stop) {
                return;
            }
            if (port.name.empty() || Ours(port.name) || m_inputs.count(port.name) != 0) {
                continue;
            }
            if (std::optional<Input> input = OpenInput(api, port, m_control->relay.get())) {
                m_inputs.emplace(port.name, std::move(*input));
            }
        }
    }

    PortsReport Report(std::uint64_t ticket) const {
        PortsReport report{
            .api = m_control->api, .found = m_lister != nullptr, .ports = {}, .served = ticket};
        for (const auto& entry : m_inputs) {
            report.ports.push_back(entry.first);
        }
        return report;
    }

    std::shared_ptr<Control> m_control;
    std::unique_ptr<Lister> m_lister;
    std::map<std::string, Input> m_inputs;
};
} // namespace

Relay::Relay(KeyFn onKey, ReportFn onReport)
    : m_onKey(std::move(onKey)), m_onReport(std::move(onReport)) {}

void Relay::Detach() {
    std::lock_guard lock(m_mutex);
    m_onKey = nullptr;
    m_onReport = nullptr;
}

void Relay::Key(int key, qint64 atMs) {
    std::lock_guard lock(m_mutex);
    if (m_onKey) {
        m_onKey(key, atMs);
    }
}

void Relay::Report(const PortsReport& report) {
    std::lock_guard lock(m_mutex);
    if (m_onReport) {
        m_onReport(report);
    }
}

MidiWatcher::MidiWatcher(int api, std::shared_ptr<Relay> relay, int pollMs)
    : m_control(std::make_shared<Control>()) {
    QuietLibraries();
    m_control->api = api;
    m_control->relay = std::move(relay);
    m_control->pollEvery = std::chrono::milliseconds(pollMs);
    m_thread = std::thread([control = m_control] { Watch(control).Run(); });
}

MidiWatcher::~MidiWatcher() {
    if (m_thread.joinable()) {
        Stop();
        Finish(std::chrono::steady_clock::now());
    }
}

void MidiWatcher::RequestPoll(std::uint64_t ticket) {
    std::lock_guard lock(m_control->mutex);
    m_control->requested = ticket;
    m_control->changed.notify_all();
}

void MidiWatcher::Stop() {
    std::lock_guard lock(m_control->mutex);
    m_control->stop = true;
    m_control->changed.notify_all();
}

void MidiWatcher::Finish(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(m_control->mutex);
    const bool ended =
        m_control->changed.wait_until(lock, deadline, [&] { return m_control->ended; });
    lock.unlock();
    if (ended) {
        m_thread.join();
    } else {
        m_thread.detach(); // it owns its control, relay and inputs, and frees them at its end
    }
}

} // namespace practice::midi
