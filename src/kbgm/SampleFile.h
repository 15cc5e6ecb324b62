// Finding, reading and checking one sample file.
#pragma once

#include "Smf.h"

#include <optional>
#include <string>
#include <string_view>

namespace kbgm {

// Converts a code page 932 path with '\' separators into a file-system path: the bytes are
// converted to UTF-8 first, then '\' becomes '/'. Fails on bytes that are not valid CP932.
std::optional<std::string> toFileSystemPath(std::string_view cp932Path);

// Reads the sample at cp932Path into song. A relative path is tried in the current directory,
// then under dataDir. Returns 0 or a KBGM_ERR_... code.
int loadSample(const char* cp932Path, const std::string& dataDir, Song& song);

} // namespace kbgm
