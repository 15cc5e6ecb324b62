// What /proc says about a running process: resident memory, open descriptors, CPU time.
#pragma once

#include <sys/types.h>

namespace reliability {

// VmRSS in KiB, or -1.
long RssKiB(pid_t pid);
// Entries of /proc/<pid>/fd.
int Descriptors(pid_t pid);
// User plus system CPU time of the whole process, ended threads included, in seconds.
double CpuSeconds(pid_t pid);

} // namespace reliability
