#include "SampleFile.h"

#include "KBGM.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kbgm {
namespace {

std::optional<std::string> cp932ToUtf8(std::string_view in) {
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string out(in.size() * 3 + 1, '\0'); // a CP932 character never takes more than 3 bytes
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    const std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (r == static_cast<std::size_t>(-1) || srcLeft != 0)
        return std::nullopt;
    out.resize(out.size() - dstLeft);
    return out;
}

// Reads a regular file of at most kMaxSmfBytes; *openErrno tells why it could not be opened.
int readBounded(const std::string& path, std::vector<std::uint8_t>& bytes, int* openErrno) {
    *openErrno = 0;
    // O_NONBLOCK so that a FIFO does not block the open; it is rejected below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *openErrno = errno;
        return KBGM_ERR_FILE;
    }
    struct stat st;
    int result = KBGM_ERR_FILE;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<std::uint64_t>(st.st_size) <= kMaxSmfBytes) {
        // Room for the file and one byte more, so that a file that grew since fstat
        // is noticed; it may grow up to one byte over the limit, which fails.
        constexpr std::size_t kOverLimit = kMaxSmfBytes + 1;
        bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
        std::size_t got = 0;
        for (;;) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                result = n == 0 ? 0 : KBGM_ERR_FILE;
                break;
            }
            got += static_cast<std::size_t>(n);
            if (got == kOverLimit)
                break; // over the limit
            if (got == bytes.size())
                bytes.resize(std::min(2 * bytes.size(), kOverLimit));
        }
        if (got > kMaxSmfBytes)
            result = KBGM_ERR_FILE;
        bytes.resize(got);
    }
    ::close(fd);
    return result;
}

} // namespace

std::optional<std::string> toFileSystemPath(std::string_view cp932Path) {
    std::optional<std::string> path = cp932ToUtf8(cp932Path);
    if (path) {
        for (char& c : *path) {
            if (c == '\\')
                c = '/';
        }
    }
    return path;
}

int loadSample(const char* cp932Path, const std::string& dataDir, Song& song) {
    if (cp932Path == nullptr || *cp932Path == '\0')
        return KBGM_ERR_ARGUMENT;
    const std::optional<std::string> path = toFileSystemPath(cp932Path);
    if (!path)
        return KBGM_ERR_ARGUMENT;
    std::vector<std::uint8_t> bytes;
    int openErrno = 0;
    int result = readBounded(*path, bytes, &openErrno);
    const bool missing = openErrno == ENOENT || openErrno == ENOTDIR;
    if (result != 0 && missing && (*path)[0] != '/' && !dataDir.empty())
        result = readBounded(dataDir + "/" + *path, bytes, &openErrno);
    if (result != 0)
        return result;
    return parseSmf(bytes.data(), bytes.size(), song) == SmfError::None ? 0 : KBGM_ERR_FORMAT;
}

} // namespace kbgm
