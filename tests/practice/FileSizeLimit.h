// A file-size limit on this process, as `ulimit -f` sets one, with SIGXFSZ
// ignored as the program ignores it: a write past the limit fails (EFBIG)
// instead of ending the process. Both are restored when it goes.
#pragma once

#include <csignal>
#include <sys/resource.h>

namespace practice_test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_before);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, m_before.rlim_max};
        m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() { Lift(); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool IsSet() const { return m_set; }
    void Lift() {
        if (m_set) {
            setrlimit(RLIMIT_FSIZE, &m_before);
            std::signal(SIGXFSZ, m_handler);
            m_set = false;
        }
    }

private:
    rlimit m_before{};
    void (*m_handler)(int) = SIG_DFL;
    bool m_set = false;
};

} // namespace practice_test
