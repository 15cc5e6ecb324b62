// Answer mode listening, timed from the sound to the ○ on screen: the rendered set (each natural
// note C2–C6 of every instrument that reaches it, at 0 and −24 dB) played into the microphone
// one sound per note shown, and MIDI keys for the notes whose sounds are all played.
#pragma once

#include "AnswerScreen.h"
#include "OnsetWatch.h"

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace e2e {
class DesktopSession;
}

namespace bench {

// One sound of the set as played: 10 ms of silence, then the rendered note from its onset.
struct ListenSound {
    std::string name; // "piano quiet 4C"
    int key = 0;
    std::filesystem::path file;
    double leadMs = 0; // from the note's onset to the first sample at −60 dB in the file
    std::vector<float> samples;
};

// The set by key, rendered into (or read back from) `renders`, the sounds written into `out`:
// with `all`, every instrument that reaches each note; else one of them, in turn from note to
// note (each instrument, every register), both levels of it.
std::map<int, std::vector<ListenSound>> ListenSet(const std::filesystem::path& renders,
                                                  const std::filesystem::path& out, bool all);

// A round: a note shown and answered by a sound or a MIDI key, and what the record says of it.
struct ListenRound {
    int note = 0;
    const ListenSound* sound = nullptr; // none: a MIDI key
    double ms = 0;                      // onset or key → the label's line on screen
    bool right = false;                 // the record's first answer was right
    std::string heard;                  // the record's input and answer
};

// Plays the set into the microphone (sink "mic"), one sound per note shown, and a MIDI key
// (`midiKey`) for a note whose sounds are all played, until every sound has been played and at
// least `midiRounds` keys have been sent, or 6 rounds a sound have gone (the drill picks the
// notes; the table says how many were played). The program must listen in `desktop`.
std::vector<ListenRound> PlayListenRounds(const e2e::DesktopSession& desktop,
                                          const ClientGrab& drill, OnsetWatch& watch,
                                          std::map<int, std::vector<ListenSound>>& set,
                                          int midiRounds, const std::function<void(int)>& midiKey);

// Fills in `right` and `heard` from the program's record, row by row in the order shown.
void ReadRecord(const std::filesystem::path& record, std::vector<ListenRound>& rounds);

// The table of the figures against the goals; `piecesMs`: the source's pieces as the onsets'
// recording got them.
void PrintListenTable(const std::vector<ListenRound>& rounds, bool all,
                      const std::vector<double>& piecesMs);

} // namespace bench
