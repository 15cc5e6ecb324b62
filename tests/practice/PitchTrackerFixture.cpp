#include "PitchTrackerFixture.h"

#include "SmfWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>
#include <random>

namespace listen_test {
namespace fs = std::filesystem;

std::vector<int> NaturalKeys(int lowest, int highest) {
    std::vector<int> keys;
    for (int key = lowest; key <= highest; ++key) {
        const int pc = key % 12;
        if (pc == 0 || pc == 2 || pc == 4 || pc == 5 || pc == 7 || pc == 9 || pc == 11)
            keys.push_back(key);
    }
    return keys;
}

std::string KeyName(int key) {
    static const char* kNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return std::to_string(key / 12 - 1) + kNames[key % 12];
}

namespace {

// The wave at `cycle` (0 to 1) of a period of a tone at `hz`.
double WaveAt(Wave wave, double cycle, double hz) {
    switch (wave) {
    case Wave::Sine:
        return std::sin(2.0 * std::numbers::pi * cycle);
    case Wave::Sawtooth:
        return 2.0 * cycle - 1.0;
    case Wave::Voice:
        break;
    }
    const double sincePulse = cycle / hz; // seconds
    return std::exp(-sincePulse / 0.002) * std::sin(2.0 * std::numbers::pi * 700.0 * sincePulse);
}

} // namespace

std::vector<float> Tone(const ToneSpec& spec) {
    const auto frames = static_cast<std::size_t>(spec.seconds * kRate);
    std::vector<float> out(frames);
    const double base = 440.0 * std::pow(2.0, (spec.midi - 69.0) / 12.0);
    const double attack = spec.attackMs * kRate / 1000.0;
    double phase = 0.0; // in cycles
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        const double bend =
            spec.vibrato * std::sin(2.0 * std::numbers::pi * 5.5 * t) + spec.glide * t;
        const double hz = base * std::pow(2.0, bend / 12.0);
        phase += hz / kRate;
        const double wave = WaveAt(spec.wave, phase - std::floor(phase), hz);
        const double envelope = attack > 0.0 ? std::min(1.0, double(i) / attack) : 1.0;
        out[i] = float(wave * envelope);
    }
    // Level of the steady part.
    const double now = RmsDb(out, static_cast<std::size_t>(attack));
    Scale(out, spec.rmsDb - now);
    return out;
}

std::vector<float> Silence(double seconds) {
    return std::vector<float>(static_cast<std::size_t>(seconds * kRate), 0.0f);
}

std::vector<float> Noise(double seconds, double rmsDb, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<float> normal(0.0f, float(std::pow(10.0, rmsDb / 20.0)));
    std::vector<float> out(static_cast<std::size_t>(seconds * kRate));
    for (float& x : out)
        x = normal(random);
    return out;
}

void Append(std::vector<float>& sound, const std::vector<float>& more) {
    sound.insert(sound.end(), more.begin(), more.end());
}

void Mix(std::vector<float>& sound, const std::vector<float>& noise) {
    const std::size_t n = std::min(sound.size(), noise.size());
    for (std::size_t i = 0; i < n; ++i)
        sound[i] += noise[i];
}

double RmsDb(const std::vector<float>& sound, std::size_t from, std::size_t count) {
    const std::size_t end =
        count > sound.size() - std::min(from, sound.size()) ? sound.size() : from + count;
    double sum = 0.0;
    for (std::size_t i = from; i < end; ++i)
        sum += double(sound[i]) * sound[i];
    return end <= from || sum <= 0.0 ? -200.0 : 10.0 * std::log10(sum / double(end - from));
}

void Scale(std::vector<float>& sound, double gainDb) {
    const float gain = float(std::pow(10.0, gainDb / 20.0));
    for (float& x : sound)
        x *= gain;
}

std::vector<PitchTracker::Answer> Track(const std::vector<float>& sound, std::size_t piece,
                                        std::int64_t muteUntil, const Asked& asked) {
    std::vector<PitchTracker::Answer> answers;
    PitchTracker tracker([&](const PitchTracker::Answer& a) { answers.push_back(a); });
    tracker.MuteUntil(muteUntil);
    auto next = asked.begin();
    for (std::size_t at = 0; at < sound.size(); at += piece) {
        for (; next != asked.end() && next->first <= std::int64_t(at); ++next)
            tracker.Expect(next->second);
        tracker.Feed(sound.data() + at, std::min(piece, sound.size() - at));
    }
    return answers;
}

Asked AskedKeys(const Sequence& sequence, int shift) {
    Asked asked;
    for (std::size_t i = 0; i < sequence.keys.size(); ++i)
        asked.push_back({std::max<std::int64_t>(0, sequence.OnsetFrame(i) - kRate / 2),
                         sequence.keys[i] + shift});
    return asked;
}

const std::vector<Instrument>& Instruments() {
    // Sounding ranges, within C2–C6: a guitar from its low E, a flute from middle C, a violin
    // from its G string, a choir from a bass's low E.
    static const std::vector<Instrument> kAll = {
        {"piano", 0, 36, 84, true},    {"guitar", 24, 40, 83, true}, {"flute", 73, 60, 84, false},
        {"violin", 40, 55, 84, false}, {"choir", 52, 40, 81, false},
    };
    return kAll;
}

namespace {

std::vector<std::uint8_t> SequenceFile(int program, const Sequence& sequence) {
    // 1000 ticks a second: 500 ticks per quarter at 500000 µs per quarter.
    smfw::TrackWriter t;
    t.tempo(0, 500000);
    t.channel(0, 0xC0, std::uint8_t(program));
    std::uint32_t at = 0;
    auto event = [&](std::uint32_t when, std::uint8_t status, int key, int velocity) {
        t.channel(when - at, status, std::uint8_t(key), std::uint8_t(velocity));
        at = when;
    };
    for (std::size_t i = 0; i < sequence.keys.size(); ++i) {
        const auto on = std::uint32_t(sequence.leadMs + int(i) * sequence.spacingMs);
        event(on, 0x90, sequence.keys[i], 100);
        event(on + std::uint32_t(sequence.noteMs), 0x80, sequence.keys[i], 64);
    }
    t.endOfTrack(std::uint32_t(sequence.spacingMs));
    return smfw::smfFile(0, 500, {t});
}

std::string Quoted(const fs::path& path) {
    std::string out = "'";
    for (char c : path.string())
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

void Save(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::uint32_t Le(const unsigned char* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

// A 16-bit WAV file's samples, mono, and its rate.
std::vector<float> ReadWavAt(const fs::path& path, int& rate) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0)
        return {};
    int channels = 0, bits = 0;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::uint32_t size = Le(p + at + 4, 4);
        const std::size_t body = at + 8;
        // espeak-ng writes 0x7fffffff for the size of a stream's data chunk.
        const std::size_t end = std::min<std::size_t>(bytes.size(), body + size);
        if (std::memcmp(p + at, "fmt ", 4) == 0 && end - body >= 16) {
            channels = int(Le(p + body + 2, 2));
            rate = int(Le(p + body + 4, 4));
            bits = int(Le(p + body + 14, 2));
        } else if (std::memcmp(p + at, "data", 4) == 0 && channels > 0 && bits == 16) {
            const std::size_t frames = (end - body) / (2 * std::size_t(channels));
            std::vector<float> out(frames);
            for (std::size_t f = 0; f < frames; ++f) {
                float sum = 0.0f;
                for (int c = 0; c < channels; ++c)
                    sum += float(std::int16_t(Le(p + body + 2 * (f * channels + c), 2)));
                out[f] = sum / float(channels) / 32768.0f;
            }
            return out;
        }
        at = body + size + (size & 1);
    }
    return {};
}

} // namespace

fs::path RenderFile(const Instrument& instrument, const Sequence& sequence, const fs::path& dir) {
    fs::create_directories(dir);
    std::string stem = instrument.name;
    for (int key : sequence.keys)
        stem += "-" + std::to_string(key);
    if (stem.size() > 80)
        stem = instrument.name + std::string("-") + std::to_string(sequence.keys.front()) + "-" +
               std::to_string(sequence.keys.back()) + "-" + std::to_string(sequence.keys.size());
    stem += "-" + std::to_string(sequence.noteMs) + "-" + std::to_string(sequence.spacingMs);
    const fs::path wav = dir / (stem + ".wav");
    if (fs::exists(wav))
        return wav;
    const fs::path mid = dir / (stem + ".mid");
    Save(mid, SequenceFile(instrument.program, sequence));
    const fs::path partial = dir / (stem + ".part.wav");
    const std::string command = "fluidsynth -ni -q -F " + Quoted(partial) +
                                " -r 48000 /usr/share/sounds/sf2/FluidR3_GM.sf2 " + Quoted(mid) +
                                " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return {};
    fs::rename(partial, wav);
    return wav;
}

std::vector<float> Render(const Instrument& instrument, const Sequence& sequence,
                          const fs::path& dir) {
    const fs::path wav = RenderFile(instrument, sequence, dir);
    return wav.empty() ? std::vector<float>{} : ReadWav(wav);
}

std::vector<float> ReadWav(const fs::path& path) {
    int rate = 0;
    std::vector<float> out = ReadWavAt(path, rate);
    return rate == kRate ? out : std::vector<float>{};
}

bool WriteWav(const fs::path& path, const std::vector<float>& sound) {
    std::vector<std::uint8_t> bytes;
    auto put = [&](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            bytes.push_back(std::uint8_t(v >> (8 * i)));
    };
    auto tag = [&](const char* t) { bytes.insert(bytes.end(), t, t + 4); };
    const auto data = std::uint32_t(sound.size() * 2);
    tag("RIFF");
    put(36 + data, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2); // PCM
    put(1, 2); // mono
    put(kRate, 4);
    put(kRate * 2, 4);
    put(2, 2);
    put(16, 2);
    tag("data");
    put(data, 4);
    for (float x : sound)
        put(std::uint16_t(std::int16_t(std::lround(std::clamp(x, -1.0f, 1.0f) * 32767.0f))), 2);
    Save(path, bytes);
    return fs::file_size(path) == bytes.size();
}

std::vector<float> Speech(const std::string& text, const fs::path& dir, const std::string& voice) {
    fs::create_directories(dir);
    const fs::path wav =
        dir / ("speech-" + voice + "-" + std::to_string(std::hash<std::string>{}(text)) + ".wav");
    const fs::path txt = wav.string() + ".txt";
    {
        std::ofstream out(txt);
        out << text;
    }
    const std::string command =
        "espeak-ng -v " + voice + " -w " + Quoted(wav) + " -f " + Quoted(txt) + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return {};
    int rate = 0;
    const std::vector<float> in = ReadWavAt(wav, rate);
    if (in.empty() || rate <= 0)
        return {};
    // Linear interpolation to 48000 Hz: enough for speech, which holds little above 5 kHz.
    const double step = double(rate) / kRate;
    std::vector<float> out(static_cast<std::size_t>(double(in.size()) / step));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double at = double(i) * step;
        const auto j = static_cast<std::size_t>(at);
        const double f = at - double(j);
        const float next = j + 1 < in.size() ? in[j + 1] : in[j];
        out[i] = float(in[j] * (1.0 - f) + next * f);
    }
    return out;
}

std::vector<float> RecordedVoice() {
    static const std::vector<float> voice = [] {
        std::vector<float> words;
        for (const char* word : {"Front_Left", "Front_Center", "Front_Right", "Rear_Left",
                                 "Rear_Center", "Rear_Right", "Side_Left", "Side_Right"}) {
            const std::vector<float> said =
                ReadWav(fs::path("/usr/share/sounds/alsa") / (std::string(word) + ".wav"));
            if (said.empty())
                return std::vector<float>{};
            Append(words, said);
            Append(words, Silence(0.3));
        }
        return words;
    }();
    return voice;
}

std::vector<float> RoomSound(double seconds, const fs::path& dir, const std::string& variant) {
    static const std::vector<std::pair<const char*, const char*>> kTexts = {
        {"en", "Good morning. Let us read some notes today. Take your time and play the note "
               "you see. Is this one a C or a D? Listen again, and try once more."},
        {"ja", "おはようございます。今日は音符を読みましょう。ゆっくり考えて、見えた音を弾いてくだ"
               "さい。"},
        {"en", "That was very good. The next one is on the second line. Do you know its name?"},
        {"ja", "よくできました。次は少し難しいですよ。もう一度やってみましょう。"},
        {"en", "Please read the next note on the staff. Is it a C or a D? Take your time, and "
               "then play it on your instrument. Very good, that was right."},
        {"ja", "次の音符を読んでください。ドですか、レですか。ゆっくりでいいですよ。"},
    };
    const auto frames = static_cast<std::size_t>(seconds * kRate);
    std::vector<float> room;
    unsigned seed = 10;
    std::vector<float> recorded = RecordedVoice();
    if (recorded.empty())
        return {};
    Scale(recorded, -20.0 - RmsDb(recorded));
    while (room.size() < frames) {
        Append(room, recorded);
        for (const auto& [voice, text] : kTexts) {
            std::vector<float> spoken = Speech(text, dir, voice + variant);
            if (spoken.empty())
                return {};
            Scale(spoken, -20.0 - RmsDb(spoken));
            Append(room, spoken);
            for (int i = 0; i < 4; ++i) {
                Append(room, Noise(0.004, -10.0, ++seed)); // a click
                Append(room, Silence(0.4));
            }
        }
    }
    room.resize(frames);
    Mix(room, Noise(seconds, -50.0, 99));
    return room;
}

std::vector<std::int64_t> SoundingOnsets(const std::vector<float>& sound,
                                         const Sequence& sequence) {
    std::vector<std::int64_t> onsets;
    const float floor = float(std::pow(10.0, -60.0 / 20.0));
    for (std::size_t i = 0; i < sequence.keys.size(); ++i) {
        const std::int64_t on = sequence.OnsetFrame(i);
        // Whatever still rings from the note before, over the last 10 ms before this note-on.
        float before = 0.0f;
        for (std::int64_t f = std::max<std::int64_t>(0, on - kRate / 100); f < on; ++f)
            before = std::max(before, std::abs(sound[std::size_t(f)]));
        const float threshold = std::max(floor, 2.0f * before);
        std::int64_t at = on;
        while (at < std::int64_t(sound.size()) && std::abs(sound[std::size_t(at)]) < threshold)
            ++at;
        onsets.push_back(at);
    }
    return onsets;
}

Score Judge(const std::vector<int>& keys, const std::vector<std::int64_t>& trueOnsets,
            const std::vector<PitchTracker::Answer>& answers) {
    Score score;
    score.notes = int(keys.size());
    // Answers are taken for note i from 20 ms before its onset up to 20 ms before the next one.
    const std::int64_t slack = kRate / 50;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::int64_t from = trueOnsets[i] - slack;
        const std::int64_t to = i + 1 < keys.size() ? trueOnsets[i + 1] - slack : INT64_MAX;
        std::vector<PitchTracker::Answer> mine;
        for (const auto& a : answers)
            if (a.onsetFrame >= from && a.onsetFrame < to)
                mine.push_back(a);
        const std::string name = KeyName(keys[i]);
        if (mine.empty()) {
            ++score.missed;
            score.failures.push_back(name + ": no answer");
            continue;
        }
        score.extra += int(mine.size()) - 1;
        if (mine.size() > 1)
            score.failures.push_back(name + ": " + std::to_string(mine.size() - 1) +
                                     " more answers, the second " + KeyName(mine[1].midiKey));
        const int heard = mine.front().midiKey;
        if (heard == keys[i]) {
            ++score.right;
            score.onsetErrorMs.push_back(
                PitchTracker::FramesToMs(mine.front().onsetFrame - trueOnsets[i]));
            score.latencyMs.push_back(
                PitchTracker::FramesToMs(mine.front().heardFrame - trueOnsets[i]));
            score.latencyKeys.push_back(keys[i]);
        } else if ((heard - keys[i]) % 12 == 0) {
            ++score.octaveOff;
            score.failures.push_back(name + ": heard " + KeyName(heard));
        } else {
            ++score.wrong;
            score.failures.push_back(name + ": heard " + KeyName(heard));
        }
    }
    return score;
}

} // namespace listen_test
