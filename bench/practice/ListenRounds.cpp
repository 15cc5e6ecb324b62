/*
 * Times how long a played note takes to bring up its label on the screen and sets that against
 * MIDI keys and an offline run of the pitch tracker. ListenSet cuts the sounds, PlayListenRounds
 * plays them and times each label, ReadRecord marks which rounds were answered right, and
 * PrintListenTable sums them up. The steps go in that order: until ReadRecord has run, each round
 * counts as not right and the table leaves its time out. Rounds point into the map that ListenSet
 * returned, so that map must outlive them and its lists must not change meanwhile.
 */
#include "ListenRounds.h"

#include "DesktopSession.h"
#include "PitchTrackerFixture.h"
#include "Process.h"

#include "practice/core/NoteNames.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace bench {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using listen_test::kRate;

constexpr std::size_t kLeadFrames = kRate / 100; // the silence before each sound
// 1.2 s of the note from its onset; Cut takes less when the render ends sooner.
constexpr std::size_t kSoundFrames = kRate * 6 / 5;
constexpr std::size_t kFadeFrames = kRate / 20;
// From the note on screen to the answer: a quick learner (the sound is off, so nothing is muted).
constexpr auto kAnswerDelay = 250ms;

// Cuts one note out of the instrument's render, writes it as a WAV and measures leadMs on the
// samples read back, so the figure holds for the file that gets played. A gain of 0 is named
// "loud", a negative one "quiet".
ListenSound Cut(const listen_test::Instrument& instrument, int key, const std::vector<float>& all,
                std::int64_t onset, double gainDb, const fs::path& out) {
    std::vector<float> sound(kLeadFrames, 0.0f);
    const auto from = all.begin() + std::ptrdiff_t(onset);
    sound.insert(sound.end(), from,
                 from + std::min<std::ptrdiff_t>(std::ptrdiff_t(kSoundFrames), all.end() - from));
    // Fades the last 50 ms linearly, walking back from the end: the final sample is multiplied by
    // 0, the one kFadeFrames before it is left alone. Without it the cut would end in a step,
    // heard as a click.
    for (std::size_t i = 0; i < kFadeFrames && i < sound.size(); ++i) {
        sound[sound.size() - 1 - i] *= float(i) / float(kFadeFrames);
    }
    listen_test::Scale(sound, gainDb);
    ListenSound made;
    made.name = std::string(instrument.name) + (gainDb < 0 ? " quiet " : " loud ") +
                listen_test::KeyName(key);
    made.key = key;
    made.file = out / (std::string(instrument.name) + (gainDb < 0 ? "-quiet-" : "-loud-") +
                       std::to_string(key) + ".wav");
    if (!listen_test::WriteWav(made.file, sound)) {
        throw std::runtime_error("cannot write " + made.file.string());
    }
    // What the file holds, as the microphone gets it.
    made.samples = listen_test::ReadWav(made.file);
    // 0.001 of full scale is -60 dB. The gain is already applied, so the quiet copy of a slowly
    // rising note can cross this later than the loud one and have a larger leadMs.
    const auto first = std::find_if(made.samples.begin(), made.samples.end(),
                                    [](float s) { return std::abs(s) >= 0.001f; });
    // Counted from the end of the leading silence: a first sample kRate / 200 frames after it
    // gives 5 ms.
    made.leadMs =
        double(first - made.samples.begin() - std::ptrdiff_t(kLeadFrames)) * 1000.0 / kRate;
    return made;
}

// How long the offline tracker takes from the onset to the answer of the sound asked as played;
// a negative value when its first answer is not the note.
double OfflineMs(const ListenSound& sound) {
    std::vector<float> played = listen_test::Silence(0.5);
    listen_test::Append(played, sound.samples);
    const auto answers = listen_test::Track(played, 480, 0, {{0, sound.key}});
    if (answers.empty() || answers.front().midiKey != sound.key) {
        return -1;
    }
    // The half second of silence put in front plus the file's own lead. The result thus counts
    // from the note's onset, the same zero as a live round's ms, which is what lets the two be
    // subtracted.
    const std::int64_t onset = kRate / 2 + std::int64_t(kLeadFrames);
    return listen_test::PitchTracker::FramesToMs(answers.front().heardFrame - onset);
}

std::string Format(const char* format, double value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The times of the right rounds alone, by sound or by MIDI key. PrintListenTable also uses the
// length of the result as the number of right answers.
std::vector<double> Times(const std::vector<ListenRound>& rounds, bool mic) {
    std::vector<double> ms;
    for (const ListenRound& round : rounds) {
        if ((round.sound != nullptr) == mic && round.right) {
            ms.push_back(round.ms);
        }
    }
    return ms;
}

} // namespace

std::map<int, std::vector<ListenSound>> ListenSet(const fs::path& renders, const fs::path& out,
                                                  bool all) {
    fs::create_directories(out);
    // The subset: each note by one of the instruments that reach it, in turn from note to note.
    std::map<int, int> reaching, turn;
    // Counts how many instruments reach each key; the choice below needs the totals before it
    // starts.
    for (const listen_test::Instrument& instrument : listen_test::Instruments()) {
        for (int key : listen_test::NaturalKeys(instrument.lowest, instrument.highest)) {
            ++reaching[key];
        }
    }
    const std::vector<int> keys = listen_test::NaturalKeys();
    std::map<int, std::vector<ListenSound>> set;
    for (const listen_test::Instrument& instrument : listen_test::Instruments()) {
        const listen_test::Sequence sequence{
            .keys = listen_test::NaturalKeys(instrument.lowest, instrument.highest)};
        const std::vector<float> rendered = listen_test::Render(instrument, sequence, renders);
        if (rendered.empty()) {
            throw std::runtime_error(std::string("fluidsynth did not render ") + instrument.name);
        }
        // Matched to the keys by position: onsets[i] is where sequence.keys[i] begins to sound.
        const auto onsets = listen_test::SoundingOnsets(rendered, sequence);
        for (std::size_t i = 0; i < sequence.keys.size(); ++i) {
            const int key = sequence.keys[i];
            const auto index = std::find(keys.begin(), keys.end(), key) - keys.begin();
            // turn[key] numbers the instruments that reach this key as they come by, and the one
            // whose number equals the remainder is taken. For the key at index 4 with 3
            // instruments reaching it, 4 % 3 = 1 picks the second. The remainder is below
            // reaching[key], so each key gets exactly one instrument.
            if (!all && turn[key]++ != index % reaching[key]) {
                continue;
            }
            for (double gain : {0.0, -24.0}) {
                set[key].push_back(Cut(instrument, key, rendered, onsets[i], gain, out));
            }
        }
    }
    return set;
}

std::vector<ListenRound> PlayListenRounds(const e2e::DesktopSession& desktop,
                                          const ClientGrab& drill, OnsetWatch& watch,
                                          std::map<int, std::vector<ListenSound>>& set,
                                          int midiRounds, const std::function<void(int)>& midiKey) {
    std::map<int, std::size_t> next; // by key: the sound to play next
    std::size_t sounds = 0;
    for (const auto& [key, list] : set) {
        sounds += list.size();
    }
    std::vector<ListenRound> rounds;
    std::size_t played = 0;
    int keys = 0;
    e2e::Process player;
    // The drill picks its notes itself: a note whose sounds are all played is answered by MIDI.
    const std::size_t most = 6 * sounds + std::size_t(midiRounds);
    while ((played < sounds || keys < midiRounds) && rounds.size() < most) {
        const auto note = WaitForWaitingNote(drill, 10s, true);
        if (!note) {
            throw std::runtime_error("no note waited for its answer with the microphone's hint");
        }
        const int key = practice::KeyOfNote(*note);
        // A learner answers a moment after the note shows; the program takes no onset within
        // 400 ms of it (the mute for a note's sound, even with the sound off).
        std::this_thread::sleep_for(kAnswerDelay);
        ListenRound round;
        round.note = *note;
        // A note without sounds gets an empty list here and so goes to the MIDI branch. Inserting
        // into a std::map leaves references to its other lists valid, so the pointers held by
        // earlier rounds stay good.
        std::vector<ListenSound>& list = set[key];
        // Taken after the learner's delay, so a MIDI round's time does not include it.
        const auto start = Clock::now();
        if (next[key] < list.size()) {
            round.sound = &list[next[key]++];
            // Waits for the previous round's paplay before its Process is replaced, to keep one
            // sound from starting over another.
            player.Wait(3s);
            player =
                e2e::Process({"paplay", "-d", "mic", round.sound->file.string()}, desktop.Env());
            ++played;
        } else {
            midiKey(key);
            ++keys;
        }
        // Past the time to answer (5 s), the label comes with the time-up.
        const auto label = WaitForLabel(drill, start + 7s);
        if (!label) {
            throw std::runtime_error("no label on the screen after a note's answer");
        }
        auto from = start;
        if (round.sound != nullptr) {
            // The time from `start` until the sound reaches the microphone, paplay's own start-up
            // included, must not count, so the onset comes from the recording.
            const auto onset = watch.OnsetAfter(start, 3s);
            if (!onset) {
                throw std::runtime_error("the sound of " + round.sound->name +
                                         " did not reach the microphone");
            }
            // The watch dates the -60 dB sample; going back by leadMs gives the note's onset. With
            // that sample 130 ms after start, a leadMs of 5 and the label at 170 ms, the round
            // takes 45 ms. The cast is needed because fractional milliseconds do not convert
            // implicitly to the clock's whole ticks.
            from = *onset - std::chrono::duration_cast<Clock::duration>(
                                std::chrono::duration<double, std::milli>(round.sound->leadMs));
        }
        round.ms = Ms(*label - from);
        rounds.push_back(round);
    }
    player.Wait(3s);
    // Reaching the cap is reported, not thrown: the rounds played so far still make a table.
    if (played < sounds) {
        std::fprintf(stderr, "practice_bench: %zu of %zu sounds played in %zu rounds\n", played,
                     sounds, rounds.size());
    }
    return rounds;
}

// Pairs rows with rounds purely by position, so the record's first answer must belong to the first
// round. Rows beyond the last round are not read.
void ReadRecord(const fs::path& record, std::vector<ListenRound>& rounds) {
    std::string trouble;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "practice-bench");
        db.setDatabaseName(QString::fromStdString(record.string()));
        QSqlQuery query(db);
        // The id settles the order of answers with the same time.
        if (!db.open() || !query.exec("SELECT note, input, answer, right FROM answers "
                                      "ORDER BY time_utc, id")) {
            trouble = (db.isOpen() ? query.lastError() : db.lastError()).text().toStdString();
        }
        for (ListenRound& round : rounds) {
            if (!trouble.empty() || !query.next()) {
                break;
            }
            // A different note means rows and rounds are out of step, so reading stops; this round
            // and the later ones keep right = false.
            if (query.value(0).toInt() != round.note) {
                trouble = "row " + std::to_string(&round - rounds.data() + 1) + " is note " +
                          query.value(0).toString().toStdString() + ", the round's " +
                          std::to_string(round.note);
                break;
            }
            round.heard = query.value(1).toString().toStdString() + " " +
                          query.value(2).toString().toStdString();
            round.right = query.value(3).toInt() != 0;
        }
    }
    // The inner block has ended, so the query and the connection are gone by now; Qt warns when a
    // connection is removed while still in use.
    QSqlDatabase::removeDatabase("practice-bench");
    if (!trouble.empty()) {
        std::fprintf(stderr, "practice_bench: the record does not follow the rounds: %s\n",
                     trouble.c_str());
    }
}

void PrintListenTable(const std::vector<ListenRound>& rounds, bool all,
                      const std::vector<double>& piecesMs) {
    const std::vector<double> mic = Times(rounds, true), midi = Times(rounds, false);
    std::vector<double> offline, added; // the offline tracker; live less offline, sound by sound
    std::size_t sounds = 0, keys = 0;
    std::string wrong;
    for (const ListenRound& round : rounds) {
        (round.sound != nullptr ? sounds : keys) += 1;
        if (round.sound == nullptr) {
            if (!round.right) {
                wrong += "MIDI " + listen_test::KeyName(practice::KeyOfNote(round.note)) +
                         " (round " + std::to_string(&round - rounds.data() + 1) +
                         Format(", %.0f ms): ", round.ms) + round.heard + "; ";
            }
            continue;
        }
        // Asked even when the live answer was wrong, so the list of wrong rounds can tell a sound
        // the tracker itself misses from one lost only live.
        const double ms = OfflineMs(*round.sound);
        if (ms >= 0) {
            offline.push_back(ms);
            if (round.right) {
                // Only sounds right both live and offline are compared: 48 ms live and 30 ms
                // offline add 18 ms.
                added.push_back(round.ms - ms);
            }
        }
        if (!round.right) {
            wrong += round.sound->name + " (round " + std::to_string(&round - rounds.data() + 1) +
                     Format(", %.0f ms): ", round.ms) + round.heard +
                     (ms >= 0 ? " (offline: heard)" : " (offline: not heard)") + "; ";
        }
    }
    // A percentage, 0 when there were no rounds of the kind: 49 of 50 gives 98.
    const auto share = [](std::size_t part, std::size_t whole) {
        return whole == 0 ? 0.0 : 100.0 * double(part) / double(whole);
    };
    std::printf("practice-listen: sound into the microphone to the ○ on screen vs a MIDI key, "
                "%zu sounds (%s) and %zu keys\n",
                sounds,
                all ? "the rendered set: 5 instruments, 2 levels"
                    : "each note by one instrument in turn, 2 levels",
                keys);
    std::printf("  %-40s %10s %10s %8s  %s\n", "figure", "microphone", "MIDI", "ratio", "goal");
    PrintRow("onset to ○ on screen, median", Percentile(mic, 0.5), Percentile(midi, 0.5), "ms",
             "<= 60 ms");
    PrintRow("onset to ○ on screen, 90th percentile", Percentile(mic, 0.9), Percentile(midi, 0.9),
             "ms", "<= 100 ms");
    PrintRow("correct first answers live", share(mic.size(), sounds), share(midi.size(), keys), "%",
             ">= 98 %");
    // Here and in the next row the second figure is the live microphone's, although the column is
    // headed MIDI.
    PrintRow("offline tracker, same sounds, median", Percentile(offline, 0.5), Percentile(mic, 0.5),
             "ms", "(reference: live)");
    PrintRow("offline tracker, same sounds, p90", Percentile(offline, 0.9), Percentile(mic, 0.9),
             "ms", "(reference: live)");
    PrintRow("live less offline, sound by sound, median", Percentile(added, 0.5),
             Percentile(midi, 0.5), "ms", "(input, UI thread, repaint; reference: MIDI)");
    PrintRow("live less offline, sound by sound, p90", Percentile(added, 0.9),
             Percentile(midi, 0.9), "ms", "(input, UI thread, repaint; reference: MIDI)");
    std::printf("  (onset: the sound's first sample at -60 dB in the bench's own recording of the "
                "microphone's source, dated within its piece: median %.1f ms, largest %.1f ms; "
                "MIDI: from the send; right first answers only; offline: %zu of %zu heard "
                "right)\n",
                Percentile(piecesMs, 0.5), Worst(piecesMs), offline.size(), sounds);
    if (!wrong.empty()) {
        std::printf("  (not right first: %s)\n", wrong.c_str());
    }
}

} // namespace bench
