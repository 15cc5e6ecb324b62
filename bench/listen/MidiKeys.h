// MIDI keys through the program's MIDI input, for the listening benchmark's MIDI column.
#pragma once

#include <vector>

namespace listen_bench {

// Milliseconds from each of `count` keys played on a JACK port (a private JACK server with the
// dummy driver, 256-frame periods at 48 kHz) to the key's arrival on this thread, the
// user-interface thread of the running QCoreApplication, through practice::MidiInput.
std::vector<double> MidiKeyLatency(int count);

} // namespace listen_bench
