/*
 * Reads Linux's per-process text files under /proc afresh on each call, keeping no state, so a
 * caller can sample a process repeatedly and compare. A process that has gone yields -1 for memory
 * and CPU time, but 0 for descriptors.
 */
#include "ProcessStats.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace reliability {

namespace {
std::string Proc(pid_t pid, const char* entry) {
    return "/proc/" + std::to_string(pid) + "/" + entry;
}
} // namespace

long RssKiB(pid_t pid) {
    std::ifstream status(Proc(pid, "status"));
    std::string line;
    // For "VmRSS:    1234 kB", stol skips the blanks after the label and stops before the unit,
    // giving 1234.
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

int Descriptors(pid_t pid) {
    int n = 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(Proc(pid, "fd"), ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        ++n;
    return n;
}

double CpuSeconds(pid_t pid) {
    std::ifstream stat(Proc(pid, "stat"));
    const std::string text((std::istreambuf_iterator<char>(stat)),
                           std::istreambuf_iterator<char>());
    // The command name may itself contain spaces and parentheses, so only the last ')' reliably
    // ends it.
    const std::size_t end = text.rfind(')');
    if (end == std::string::npos)
        return -1;
    // After the command's closing parenthesis: field 3 (state) onwards; utime and stime are 14, 15.
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15)
            ticks += std::stod(field);
    return ticks / double(sysconf(_SC_CLK_TCK));
}

} // namespace reliability
