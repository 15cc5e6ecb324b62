// Child processes for the end-to-end tests: each one is started with an environment of its
// own and ended by its own process id, at the latest when its object goes away.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;

// The environment a child gets: this process's own, with variables set or removed.
class Environment {
public:
    static Environment Inherited();
    void Set(const std::string& name, const std::string& value) { m_vars[name] = value; }
    void Unset(const std::string& name) { m_vars.erase(name); }
    std::optional<std::string> Get(const std::string& name) const;
    std::vector<std::string> Entries() const;

private:
    std::map<std::string, std::string> m_vars;
};

struct StartOptions {
    std::string cwd;        // empty: this process's current directory
    std::string outputPath; // standard output; empty: /dev/null; "-": this process's own
    std::string errorPath;  // standard error; likewise
    int passFd = -1;        // a descriptor the child gets as its fd 3
};

// A running child. It is sent SIGKILL if this process dies first (PR_SET_PDEATHSIG).
class Process {
public:
    Process() = default;
    Process(const std::vector<std::string>& argv, const Environment& env,
            const StartOptions& options = {});
    ~Process() { Stop(); }
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t Pid() const { return m_pid; }
    // True while the child has not ended (it is reaped as soon as it has).
    bool Running();
    // Waits up to timeout for the child to end by itself; its wait status, or nothing.
    std::optional<int> Wait(std::chrono::milliseconds timeout);
    // SIGTERM, then SIGKILL once grace has passed; the wait status. Harmless once ended.
    int Stop(std::chrono::milliseconds grace = 3s);

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

struct RunResult {
    int status = -1; // wait status; -1 when it could not be started
    std::string output;
    bool Succeeded() const;
};

// Runs a command to its end, capturing its standard output; killed after timeout.
RunResult Run(const std::vector<std::string>& argv, const Environment& env,
              std::chrono::milliseconds timeout = 10s);

// "exit 0", "killed by signal 9" and the like, for failure messages.
std::string DescribeStatus(int status);

} // namespace e2e
