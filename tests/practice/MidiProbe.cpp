// A child process for the MIDI tests: opens the MIDI input as the program
// does, looks at the port lists twice, and prints whether a MIDI system answered.
#include "practice/MidiInput.h"
#include "res/Resources.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    afx::SetResources(&SolvaretResources());
    practice::MidiInput input([](int, qint64) {});
    input.Poll();
    input.Poll();
    std::printf("available=%d\n", input.Available() ? 1 : 0);
    return 0;
}
