#include "MidiKeys.h"

#include "JackServer.h"
#include "practice/MidiInput.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <stdexcept>

namespace listen_bench {
namespace {

double NowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Runs the Qt events until `done` or `timeoutMs`; whether it was done.
template <typename Done> bool PumpUntil(Done done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

} // namespace

std::vector<double> MidiKeyLatency(int count) {
    practice_test::JackServer jack;
    if (!jack.Running())
        throw std::runtime_error("jackd did not start");
    practice_test::MidiSender sender;
    if (!sender.Ok())
        throw std::runtime_error("no JACK MIDI sender");
    std::vector<double> arrived;
    practice::MidiInput input([&](int, qint64) { arrived.push_back(NowMs()); }, 500);
    // The server's graph takes a new connection a few cycles after the connect: a key that no
    // measure counts (A0) until it comes through.
    const bool linked = PumpUntil(
        [&] {
            sender.NoteOn(21);
            PumpUntil([] { return false; }, 60);
            sender.NoteOff(21);
            return !arrived.empty();
        },
        15000);
    if (!linked)
        throw std::runtime_error("the MIDI input did not connect to the sender");
    PumpUntil([] { return false; }, 200);
    std::vector<double> latency;
    for (int i = 0; i < count; ++i) {
        arrived.clear();
        const double sent = NowMs();
        sender.NoteOn(60 + i % 12);
        if (PumpUntil([&] { return !arrived.empty(); }, 1000))
            latency.push_back(arrived.front() - sent);
        PumpUntil([] { return false; }, 50);
        sender.NoteOff(60 + i % 12);
        PumpUntil([] { return false; }, 100);
    }
    return latency;
}

} // namespace listen_bench
