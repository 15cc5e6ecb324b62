#include "JackServer.h"

#include <RtMidi.h>
#include <jack/jack.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace practice_test {

JackServer::JackServer() : m_name(QStringLiteral("solvaret-test-%1").arg(::getpid())) {
    qputenv("JACK_DEFAULT_SERVER", m_name.toLocal8Bit());
    qputenv("JACK_NO_AUDIO_RESERVATION", "1");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    m_jackd.setProcessEnvironment(env);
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

MidiSender::MidiSender(const char* client) {
    try {
        m_out = std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, client);
        m_out->openVirtualPort("out");
    } catch (const RtMidiError&) {
        m_out.reset();
    }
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
    if (m_out) {
        m_out->sendMessage(&message);
    }
}

} // namespace practice_test
