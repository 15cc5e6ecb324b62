// A child process for the MIDI tests: opens the MIDI input as the program
// does and prints whether a MIDI system answered and the longest stall of its
// event loop, from before the input is made to after it is destroyed.
//   practice_midi_probe             waits for the look at start and two more
//   practice_midi_probe --for MS    runs the event loop for MS ms, then ends
//   practice_midi_probe --for MS --ports N
//                                   the same from when N ports are open (or 15 s
//                                   passed), which it tells by a line "open"
#include "UiStallWatch.h"

#include "practice/MidiInput.h"
#include "res/Resources.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

namespace {
void PumpUntil(const std::function<bool()>& done, qint64 timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    afx::SetResources(&SolvaretResources());
    const qint64 forMs = argc >= 3 && std::strcmp(argv[1], "--for") == 0 ? std::atoll(argv[2]) : -1;
    const long ports = argc == 5 && std::strcmp(argv[3], "--ports") == 0 ? std::atol(argv[4]) : -1;
    practice_test::UiStallWatch stalls;
    auto input = std::make_unique<practice::MidiInput>([](int, qint64) {});
    if (ports >= 0) {
        PumpUntil([&] { return input->OpenPorts() >= std::size_t(ports); }, 15000);
        std::printf("open\n");
        std::fflush(stdout);
    }
    if (forMs >= 0) {
        PumpUntil([] { return false; }, forMs);
    } else {
        for (int look = 0; look < 3; ++look) {
            if (look > 0) {
                input->Poll();
            }
            PumpUntil([&] { return !input->PollPending(); }, 30000);
        }
    }
    const bool available = input->Available();
    input.reset();
    PumpUntil([] { return false; }, 50);
    std::printf("available=%d stall=%lld\n", available ? 1 : 0,
                static_cast<long long>(stalls.LongestMs()));
    return 0;
}
