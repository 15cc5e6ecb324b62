// The MIDI input tests' fixture: the test program's JACK server, an input
// whose keys are kept, and waits for its looks and for keys to come through.
#pragma once

#include "JackServer.h"

#include "TestSupport.h"
#include "practice/MidiInput.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace practice_test {

class MidiInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(TestJack() && TestJack()->Running()) << "jackd did not start";
    }
    std::unique_ptr<practice::MidiInput> NewInput(int pollMs = 2000) {
        return std::make_unique<practice::MidiInput>(
            [this](int key, qint64) { keys.push_back(key); }, pollMs);
    }
    // Waits until the look of the start, or of the last Poll(), is reported.
    static bool Looked(const practice::MidiInput& input, int timeoutMs = 10000) {
        return testing_support::PumpUntil([&] { return !input.PollPending(); }, timeoutMs);
    }
    static bool PollNow(practice::MidiInput& input) {
        input.Poll();
        return Looked(input);
    }
    bool KeysReach(std::size_t n) {
        return testing_support::PumpUntil([&] { return keys.size() >= n; }, 3000);
    }
    // The server's graph takes a new connection a few cycles after the connect, later on a
    // busy machine: keys sent before then are lost. Plays A0, a key no test expects, on the
    // sender's port until it comes through, then forgets it.
    bool Linked(MidiSender& sender, int port = 0) {
        const bool through = testing_support::PumpUntil(
            [&] {
                sender.Send({0x90, kProbeKey, 90}, port);
                testing_support::Pump(60); // more than one touch apart, so never a double
                return !keys.empty();
            },
            10000);
        testing_support::Pump(100);
        keys.clear();
        return through;
    }
    static constexpr int kProbeKey = 21;
    std::vector<int> keys;
};

} // namespace practice_test
