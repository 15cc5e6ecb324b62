#include "JackServer.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

namespace practice_test {

JackServer::JackServer() : m_name(QStringLiteral("solvaret-test-%1").arg(::getpid())) {
    qputenv("JACK_DEFAULT_SERVER", m_name.toLocal8Bit());
    qputenv("JACK_NO_AUDIO_RESERVATION", "1");
    m_jackd.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_jackd.setStandardOutputFile(QProcess::nullDevice());
    // The server goes with this process, also when a test crashes.
    m_jackd.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    Start();
}

bool JackServer::Start() {
    // Synchronous, with a client timeout of 2 s: on a loaded machine a client that is late for
    // its period must neither be thrown out with its ports nor miss that period's events (the
    // server is not real-time here).
    m_jackd.start(QStringLiteral("jackd"), {"-n", m_name, "-r", "-S", "-t", "2000", "-d", "dummy",
                                            "-r", "48000", "-p", "256"});
    if (!m_jackd.waitForStarted(5000)) {
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000 && m_jackd.state() == QProcess::Running) {
        jack_status_t status{};
        if (jack_client_t* probe = jack_client_open("probe", JackNoStartServer, &status)) {
            jack_client_close(probe);
            m_running = true;
            return true;
        }
        QThread::msleep(50);
    }
    return false;
}

JackServer::~JackServer() {
    Resume();
    if (m_jackd.state() != QProcess::NotRunning) {
        m_jackd.terminate();
        if (!m_jackd.waitForFinished(5000)) {
            Kill();
        }
    }
}

void JackServer::Pause() {
    if (m_jackd.state() == QProcess::Running) {
        ::kill(pid_t(m_jackd.processId()), SIGSTOP);
    }
}

void JackServer::Resume() {
    if (m_jackd.state() == QProcess::Running) {
        ::kill(pid_t(m_jackd.processId()), SIGCONT);
    }
}

void JackServer::Kill() {
    m_jackd.kill();
    m_jackd.waitForFinished(5000);
    m_running = false;
}

namespace {
std::unique_ptr<JackServer> g_jack;

class JackEnvironment : public ::testing::Environment {
public:
    void SetUp() override { g_jack = std::make_unique<JackServer>(); }
    void TearDown() override { g_jack.reset(); }
};
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new JackEnvironment);
} // namespace

JackServer* TestJack() {
    return g_jack.get();
}

// The JACK client behind a sender: messages (size, port, bytes) go through a ring buffer to
// the process callback, which writes them at the start of the next period.
struct MidiSenderClient {
    jack_client_t* client = nullptr;
    std::vector<jack_port_t*> ports;
    jack_ringbuffer_t* queue = nullptr;
    std::atomic<bool> lost{false}; // the server ended (killed by a test)

    static void Lost(void* arg) { static_cast<MidiSenderClient*>(arg)->lost = true; }
    static int Process(jack_nframes_t frames, void* arg) {
        auto* self = static_cast<MidiSenderClient*>(arg);
        std::vector<void*> buffers;
        for (jack_port_t* port : self->ports) {
            buffers.push_back(jack_port_get_buffer(port, frames));
            jack_midi_clear_buffer(buffers.back());
        }
        unsigned char head[2] = {};
        while (jack_ringbuffer_peek(self->queue, reinterpret_cast<char*>(head), 2) == 2 &&
               jack_ringbuffer_read_space(self->queue) >= 2u + head[0]) {
            unsigned char bytes[8] = {};
            jack_ringbuffer_read_advance(self->queue, 2);
            jack_ringbuffer_read(self->queue, reinterpret_cast<char*>(bytes), head[0]);
            jack_midi_event_write(buffers[head[1]], 0, bytes, head[0]);
        }
        return 0;
    }

    ~MidiSenderClient() {
        // Once its server has ended, JACK's library frees the client at the next client open
        // in this process: it is neither deactivated nor closed then (its memory stays).
        if (client != nullptr && !lost) {
            jack_deactivate(client);
            jack_client_close(client); // unregisters the ports
        }
        if (queue != nullptr) {
            jack_ringbuffer_free(queue);
        }
    }
};

MidiSender::MidiSender(const char* client, int ports) {
    auto out = std::make_unique<MidiSenderClient>();
    jack_status_t status{};
    // JACK names a client's socket by the client's name, not the server's: a name of this
    // process's own keeps test programs that run at once apart.
    const std::string name = std::string(client) + "-" + std::to_string(::getpid());
    out->client = jack_client_open(name.c_str(), JackNoStartServer, &status);
    if (out->client == nullptr) {
        return;
    }
    out->queue = jack_ringbuffer_create(4096);
    for (int i = 0; i < ports; ++i) {
        const std::string port = i == 0 ? "out" : "out-" + std::to_string(i + 1);
        out->ports.push_back(jack_port_register(out->client, port.c_str(), JACK_DEFAULT_MIDI_TYPE,
                                                JackPortIsOutput, 0));
        if (out->ports.back() == nullptr) {
            return;
        }
    }
    if (out->queue == nullptr ||
        jack_set_process_callback(out->client, &MidiSenderClient::Process, out.get()) != 0 ||
        (jack_on_shutdown(out->client, &MidiSenderClient::Lost, out.get()), false) ||
        jack_activate(out->client) != 0) {
        return;
    }
    m_out = std::move(out);
}

MidiSender::~MidiSender() {
    // The server was killed: JACK's own thread may still be handling its end, calling Lost on
    // this client. Closing or freeing it meanwhile races with that thread, so the notice is
    // waited for; a client that never hears it is kept (reachable) to the end of the process.
    if (m_out == nullptr || TestJack() == nullptr || TestJack()->Running()) {
        return;
    }
    QElapsedTimer waited;
    waited.start();
    while (!m_out->lost && waited.elapsed() < 5000) {
        QThread::msleep(10);
    }
    if (!m_out->lost) {
        static auto* const kept = new std::vector<std::unique_ptr<MidiSenderClient>>;
        kept->push_back(std::move(m_out));
    }
}

void MidiSender::NoteOn(int key, int velocity, int channel) {
    Send({static_cast<unsigned char>(0x90 | channel), static_cast<unsigned char>(key),
          static_cast<unsigned char>(velocity)});
}

void MidiSender::NoteOff(int key, int channel) {
    Send({static_cast<unsigned char>(0x80 | channel), static_cast<unsigned char>(key), 0});
}

void MidiSender::Send(std::vector<unsigned char> message, int port) {
    if (!m_out || message.empty() || message.size() > 8 || port < 0 ||
        std::size_t(port) >= m_out->ports.size()) {
        return;
    }
    const unsigned char head[2] = {static_cast<unsigned char>(message.size()),
                                   static_cast<unsigned char>(port)};
    if (jack_ringbuffer_write_space(m_out->queue) >= 2u + head[0]) {
        jack_ringbuffer_write(m_out->queue, reinterpret_cast<const char*>(head), 2);
        jack_ringbuffer_write(m_out->queue, reinterpret_cast<const char*>(message.data()), head[0]);
    }
}

} // namespace practice_test
