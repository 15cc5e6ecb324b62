// JACK, on its own API: a client that lists the MIDI outputs and hears of
// ports that go and of the server's end, and one client per input (as RtMidi
// makes them), which hears of that end too.
#include "practice/MidiSystem.h"
#include "practice/MidiWatcher.h"
#include "practice/PracticeCommon.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>

namespace practice::midi {
namespace {

constexpr const char* kListerName = "Solvaret-list";

void Silent(const char*) {}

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

// One of this process's JACK clients, closed as it is destroyed. Closing a client, JACK's
// library cancels its threads wherever they are; a thread cancelled while it reports its
// server's end (through strerror, which holds the C library's locale lock) leaves that lock
// taken for good, and the process then hangs in its exit. So after the server's end the
// client's owner waits (AwaitEnd) for the client's own shutdown callback to have run
// (TellEnd, its last act) before it lets the client close.
class JackClient {
public:
    // nullptr when no server answers.
    static std::unique_ptr<JackClient> Open(const char* name) {
        std::uint64_t born = 0;
        jack_client_t* client = nullptr;
        {
            auto lock = JackClients::Opening(born);
            jack_status_t status{};
            client = jack_client_open(name, JackNoStartServer, &status);
        }
        return client != nullptr ? std::unique_ptr<JackClient>(new JackClient(client, born))
                                 : nullptr;
    }
    ~JackClient() {
        auto lock = JackClients::Closing();
        if (JackClients::MayClose(m_born)) {
            jack_client_close(m_client);
        }
    }
    jack_client_t* Get() const { return m_client; }

    // On JACK's thread, the last thing its shutdown callback does.
    void TellEnd() {
        std::lock_guard lock(m_mutex);
        m_endTold = true;
        m_end.notify_all(); // under the lock: the waiter goes on only once it is released
    }
    bool AwaitEnd(Deadline deadline) {
        std::unique_lock lock(m_mutex);
        return m_end.wait_until(lock, deadline, [&] { return m_endTold; });
    }

private:
    JackClient(jack_client_t* client, std::uint64_t born) : m_client(client), m_born(born) {}

    jack_client_t* m_client;
    std::uint64_t m_born;
    std::mutex m_mutex;
    std::condition_variable m_end;
    bool m_endTold = false;
};

// An input port of a client of its own, connected to the source port.
class JackInput : public PortInput {
public:
    static std::unique_ptr<JackInput> Open(const SourcePort& source, Relay* relay) {
        std::unique_ptr<JackInput> input(new JackInput(relay));
        input->m_client = JackClient::Open(kClientName);
        if (!input->m_client) {
            return nullptr;
        }
        jack_client_t* client = input->m_client->Get();
        input->m_port =
            jack_port_register(client, "answers", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        if (input->m_port == nullptr ||
            jack_set_process_callback(client, &JackInput::Process, input.get()) != 0) {
            return nullptr;
        }
        jack_on_shutdown(client, &JackInput::OnShutdown, input.get());
        if (jack_activate(client) != 0 ||
            jack_connect(client, source.name.c_str(), jack_port_name(input->m_port)) != 0) {
            return nullptr;
        }
        return input;
    }
    bool AwaitEnd(Deadline deadline) override { return m_client->AwaitEnd(deadline); }

private:
    explicit JackInput(Relay* relay) : m_relay(relay) {}

    // On JACK's threads.
    static int Process(jack_nframes_t frames, void* self) {
        auto* input = static_cast<JackInput*>(self);
        void* buffer = jack_port_get_buffer(input->m_port, frames);
        const std::uint32_t count = jack_midi_get_event_count(buffer);
        for (std::uint32_t i = 0; i < count; ++i) {
            jack_midi_event_t event{};
            if (jack_midi_event_get(&event, buffer, i) != 0) {
                continue;
            }
            const int key = NoteOnKey(event.buffer, event.size);
            if (key >= 0) {
                input->m_relay->Key(key, SteadyMs());
            }
        }
        return 0;
    }
    static void OnShutdown(void* self) {
        JackClients::ServerEnded();
        static_cast<JackInput*>(self)->m_client->TellEnd();
    }

    Relay* m_relay;
    jack_port_t* m_port = nullptr;
    std::unique_ptr<JackClient> m_client; // last: closed before the rest goes
};

class JackLister : public Lister {
public:
    static std::unique_ptr<JackLister> Connect(std::function<void()> onEnd) {
        std::unique_ptr<JackClient> client = JackClient::Open(kListerName);
        if (!client) {
            return nullptr;
        }
        std::unique_ptr<JackLister> lister(new JackLister(std::move(client), std::move(onEnd)));
        jack_client_t* handle = lister->m_client->Get();
        jack_on_shutdown(handle, &JackLister::OnShutdown, lister.get());
        jack_set_port_registration_callback(handle, &JackLister::OnRegistration, lister.get());
        if (jack_activate(handle) != 0) {
            return nullptr;
        }
        return lister;
    }

    std::vector<SourcePort> Ports() override {
        jack_client_t* client = m_client->Get();
        std::vector<SourcePort> ports;
        const char** names =
            jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput);
        for (const char** name = names; name != nullptr && *name != nullptr; ++name) {
            ports.push_back({*name, jack_port_by_name(client, *name)});
        }
        jack_free(names);
        return ports;
    }
    std::unique_ptr<PortInput> Open(const SourcePort& port, Relay* relay) override {
        return JackInput::Open(port, relay);
    }
    bool Lost() const override { return m_lost; }
    std::vector<const void*> TakeGone() override {
        std::lock_guard lock(m_goneMutex);
        return std::exchange(m_gone, {});
    }
    bool AwaitEnd(Deadline deadline) override { return m_client->AwaitEnd(deadline); }

private:
    JackLister(std::unique_ptr<JackClient> client, std::function<void()> onEnd)
        : m_onEnd(std::move(onEnd)), m_client(std::move(client)) {}

    // On JACK's own threads.
    static void OnShutdown(void* self) {
        auto* lister = static_cast<JackLister*>(self);
        JackClients::ServerEnded();
        lister->m_lost = true;
        lister->m_onEnd();
        lister->m_client->TellEnd();
    }
    static void OnRegistration(jack_port_id_t port, int registered, void* self) {
        if (registered != 0) {
            return;
        }
        auto* lister = static_cast<JackLister*>(self);
        const void* handle = jack_port_by_id(lister->m_client->Get(), port);
        std::lock_guard lock(lister->m_goneMutex);
        lister->m_gone.push_back(handle);
    }

    std::function<void()> m_onEnd;
    std::atomic<bool> m_lost{false};
    std::mutex m_goneMutex;
    std::vector<const void*> m_gone;
    std::unique_ptr<JackClient> m_client; // last: closed before the rest goes
};

} // namespace

std::unique_ptr<Lister> ConnectJack(std::function<void()> onEnd) {
    // JACK's library would print each failed look for a server.
    static std::once_flag once;
    std::call_once(once, [] {
        jack_set_error_function(&Silent);
        jack_set_info_function(&Silent);
    });
    return JackLister::Connect(std::move(onEnd));
}

} // namespace practice::midi
