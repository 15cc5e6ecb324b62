#include "JackServer.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <string>

namespace practice_test {

JackServer::JackServer() : m_name(QStringLiteral("solvaret-test-%1").arg(::getpid())) {
    qputenv("JACK_DEFAULT_SERVER", m_name.toLocal8Bit());
    qputenv("JACK_NO_AUDIO_RESERVATION", "1");
    m_jackd.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_jackd.setStandardOutputFile(QProcess::nullDevice());
    // The server goes with this process, also when a test crashes.
    m_jackd.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // Synchronous, with a client timeout of 2 s: on a loaded machine a client that is late for
    // its period must neither be thrown out with its ports nor miss that period's events (the
    // server is not real-time here).
    m_jackd.start(QStringLiteral("jackd"), {"-n", m_name, "-r", "-S", "-t", "2000", "-d", "dummy",
                                            "-r", "48000", "-p", "256"});
    if (!m_jackd.waitForStarted(5000)) {
        return;
    }
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000 && m_jackd.state() == QProcess::Running) {
        jack_status_t status{};
        if (jack_client_t* probe = jack_client_open("probe", JackNoStartServer, &status)) {
            jack_client_close(probe);
            m_running = true;
            return;
        }
        QThread::msleep(50);
    }
}

JackServer::~JackServer() {
    if (m_jackd.state() != QProcess::NotRunning) {
        m_jackd.terminate();
        if (!m_jackd.waitForFinished(5000)) {
            m_jackd.kill();
            m_jackd.waitForFinished(2000);
        }
    }
}

// The JACK client behind a sender: messages go through a ring buffer to the
// process callback, which writes them at the start of the next period.
struct MidiSenderClient {
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    jack_ringbuffer_t* queue = nullptr;

    static int Process(jack_nframes_t frames, void* arg) {
        auto* self = static_cast<MidiSenderClient*>(arg);
        void* buffer = jack_port_get_buffer(self->port, frames);
        jack_midi_clear_buffer(buffer);
        unsigned char size = 0;
        while (jack_ringbuffer_peek(self->queue, reinterpret_cast<char*>(&size), 1) == 1 &&
               jack_ringbuffer_read_space(self->queue) >= 1u + size) {
            unsigned char bytes[8] = {};
            jack_ringbuffer_read_advance(self->queue, 1);
            jack_ringbuffer_read(self->queue, reinterpret_cast<char*>(bytes), size);
            jack_midi_event_write(buffer, 0, bytes, size);
        }
        return 0;
    }

    ~MidiSenderClient() {
        if (client != nullptr) {
            jack_deactivate(client);
            jack_client_close(client); // unregisters the port
        }
        if (queue != nullptr) {
            jack_ringbuffer_free(queue);
        }
    }
};

MidiSender::MidiSender(const char* client) {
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
    out->port = jack_port_register(out->client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    if (out->queue == nullptr || out->port == nullptr ||
        jack_set_process_callback(out->client, &MidiSenderClient::Process, out.get()) != 0 ||
        jack_activate(out->client) != 0) {
        return;
    }
    m_out = std::move(out);
}

MidiSender::~MidiSender() = default;

void MidiSender::NoteOn(int key, int velocity, int channel) {
    Send({static_cast<unsigned char>(0x90 | channel), static_cast<unsigned char>(key),
          static_cast<unsigned char>(velocity)});
}

void MidiSender::NoteOff(int key, int channel) {
    Send({static_cast<unsigned char>(0x80 | channel), static_cast<unsigned char>(key), 0});
}

void MidiSender::Send(std::vector<unsigned char> message) {
    if (!m_out || message.empty() || message.size() > 8) {
        return;
    }
    const auto size = static_cast<unsigned char>(message.size());
    if (jack_ringbuffer_write_space(m_out->queue) >= 1u + size) {
        jack_ringbuffer_write(m_out->queue, reinterpret_cast<const char*>(&size), 1);
        jack_ringbuffer_write(m_out->queue, reinterpret_cast<const char*>(message.data()), size);
    }
}

} // namespace practice_test
