/*
 * Renders the sound library's output into memory and measures it, with small helpers for loading
 * sounds and making files in temporary folders. A test loads a sound, starts it, pulls samples
 * with render and checks them with firstAtLeast or peak. The library keeps its position between
 * calls, so successive renders continue the same output.
 */
#include "Offline.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

std::vector<float> render(int frames, int period) {
    std::vector<float> mix(static_cast<std::size_t>(frames));
    std::vector<float> left(static_cast<std::size_t>(period)), right(left.size());
    for (int done = 0; done < frames;) {
        // The last call asks only for the remainder: 1000 frames with a period of 512 give calls
        // of 512 and 488.
        const int n = std::min(period, frames - done);
        EXPECT_EQ(KBGMRender(left.data(), right.data(), n), 0);
        for (int i = 0; i < n; ++i)
            mix[static_cast<std::size_t>(done + i)] = 0.5f * (left[i] + right[i]);
        done += n;
    }
    return mix;
}

long firstAtLeast(const std::vector<float>& x, float level, std::size_t from) {
    for (std::size_t i = from; i < x.size(); ++i) {
        if (std::fabs(x[i]) >= level)
            return static_cast<long>(i);
    }
    return -1;
}

float peak(const std::vector<float>& x, std::size_t from, std::size_t to) {
    float p = 0;
    for (std::size_t i = from; i < std::min(to, x.size()); ++i)
        p = std::max(p, std::fabs(x[i]));
    return p;
}

std::uint32_t load(const std::string& path) {
    std::uint32_t handle = 0;
    EXPECT_EQ(KBGMLoadFile(&handle, path.c_str()), 0) << path;
    EXPECT_NE(handle, 0u) << path;
    return handle;
}

std::vector<std::uint8_t> with(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.reserve(a.size() + b.size());
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Flushing here brings buffered write errors to light before the stream closes silently.
    ASSERT_TRUE(out.flush()) << path;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kbgm-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the pattern must be a writable string.
    const char* made = mkdtemp(pattern.data());
    if (!made)
        throw std::runtime_error("mkdtemp failed");
    path_ = made;
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}
