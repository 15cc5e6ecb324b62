// Offline rendering through the sound library's own output callback.
#pragma once

#include "kbgm/kbgm_testing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Opens the library without audio output for each test and closes it afterwards.
class OfflineLibrary : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(KBGMOpenOffline(), 0); }
    void TearDown() override { KBGMClose(); }
};

// Renders frames of audio in calls of at most period frames; returns the mix of both channels.
std::vector<float> render(int frames, int period = 512);

// Index of the first sample whose magnitude reaches level, or -1.
long firstAtLeast(const std::vector<float>& x, float level, std::size_t from = 0);

// Largest magnitude in x[from..to).
float peak(const std::vector<float>& x, std::size_t from, std::size_t to);

// Loads path and returns its handle, failing the test when it does not load.
std::uint32_t load(const std::string& path);

// a followed by b.
std::vector<std::uint8_t> with(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b);

// Writes bytes into a file.
void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

// A fresh folder under the system's temporary folder, removed by the destructor.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }

private:
    std::string path_;
};
