#include "practice/MidiWatcher.h"

#include "practice/MidiSystem.h"

#include <RtMidi.h>

#include <algorithm>
#include <atomic>
#include <map>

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

// How long, after a JACK server's end, the inputs' clients get to hear of it themselves.
constexpr auto kEndNoticeWait = std::chrono::seconds(2);

bool Ours(const std::string& name) {
    return name.rfind(kClientName, 0) == 0;
}

// Neither closed nor freed, to the end of the process: a JACK client whose threads may still
// be at work on its server's end, with all its callbacks use (see MidiJack.cpp).
void KeepForGood(std::shared_ptr<void> client) {
    static auto* const mutex = new std::mutex;
    static auto* const kept = new std::vector<std::shared_ptr<void>>;
    std::lock_guard lock(*mutex);
    kept->push_back(std::move(client));
}

std::unique_ptr<Lister> ConnectLister(const std::shared_ptr<Control>& control) {
    if (control->api != RtMidi::UNIX_JACK) {
        return ConnectAlsa();
    }
    // The lister holds the control for as long as JACK may call it.
    return ConnectJack([control] {
        std::lock_guard lock(control->mutex);
        control->wake = true;
        control->changed.notify_all();
    });
}

// An open input and the source port's handle.
struct Input {
    const void* handle = nullptr;
    std::unique_ptr<PortInput> in;
};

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
        Drop();
        lock.lock();
        c.ended = true;
        c.changed.notify_all();
    }

private:
    void Look() {
        if (m_lister && m_lister->Lost()) {
            Drop(); // their clients went with the server
        }
        if (!m_lister) {
            m_lister = ConnectLister(m_control);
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
        for (const SourcePort& port : present) {
            if (m_control->stop) {
                return;
            }
            if (port.name.empty() || Ours(port.name) || m_inputs.count(port.name) != 0) {
                continue;
            }
            if (std::unique_ptr<PortInput> in = m_lister->Open(port, m_control->relay.get())) {
                m_inputs.emplace(port.name, Input{port.handle, std::move(in)});
            }
        }
    }

    // Closes the inputs and the list. After the system's end, a client that has not yet heard
    // of it itself by the deadline is kept instead.
    void Drop() {
        if (m_lister && m_lister->Lost()) {
            const Deadline deadline = std::chrono::steady_clock::now() + kEndNoticeWait;
            for (auto& entry : m_inputs) {
                if (!entry.second.in->AwaitEnd(deadline)) {
                    KeepForGood(std::move(entry.second.in));
                }
            }
            if (!m_lister->AwaitEnd(deadline)) {
                KeepForGood(std::move(m_lister));
            }
        }
        m_inputs.clear();
        m_lister.reset();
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
