#include "Process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace e2e {

Environment Environment::Inherited() {
    Environment env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const auto eq = text.find('=');
        if (eq != std::string::npos)
            env.m_vars[text.substr(0, eq)] = text.substr(eq + 1);
    }
    return env;
}

std::optional<std::string> Environment::Get(const std::string& name) const {
    const auto it = m_vars.find(name);
    if (it == m_vars.end())
        return std::nullopt;
    return it->second;
}

std::vector<std::string> Environment::Entries() const {
    std::vector<std::string> entries;
    for (const auto& [name, value] : m_vars)
        entries.push_back(name + "=" + value);
    return entries;
}

namespace {

std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void ExecChild(pid_t parent, char* const* argv, char* const* envp, const char* cwd,
                            const char* out, const char* err, int captureFd, int passFd) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(127);
    const int nullIn = open("/dev/null", O_RDONLY);
    dup2(nullIn, STDIN_FILENO);
    const auto redirect = [](const char* path, int fd) {
        if (std::strcmp(path, "-") == 0)
            return true;
        const int to = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        return to >= 0 && dup2(to, fd) == fd;
    };
    if (captureFd >= 0)
        dup2(captureFd, STDOUT_FILENO);
    if ((captureFd < 0 && !redirect(out, STDOUT_FILENO)) || !redirect(err, STDERR_FILENO))
        _exit(127);
    int firstToClose = 3;
    if (passFd >= 0) {
        dup2(passFd, 3);
        firstToClose = 4;
    }
    close_range(firstToClose, ~0U, 0);
    if (cwd[0] != '\0' && chdir(cwd) != 0)
        _exit(127);
    execvpe(argv[0], argv, envp);
    const char* why = strerrordesc_np(errno);
    for (const char* part : {"cannot run ", static_cast<const char*>(argv[0]), ": ", why, "\n"})
        if (write(STDERR_FILENO, part, std::strlen(part)) < 0)
            break;
    _exit(127);
}

pid_t Spawn(const std::vector<std::string>& argv, const Environment& env,
            const StartOptions& options, int captureFd) {
    if (argv.empty())
        throw std::invalid_argument("no command");
    std::vector<std::string> args = argv;
    std::vector<std::string> envs = env.Entries();
    const std::vector<char*> argp = Pointers(args);
    const std::vector<char*> envp = Pointers(envs);
    const std::string out = options.outputPath.empty() ? "/dev/null" : options.outputPath;
    const std::string err = options.errorPath.empty() ? "/dev/null" : options.errorPath;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid == 0)
        ExecChild(parent, argp.data(), envp.data(), options.cwd.c_str(), out.c_str(), err.c_str(),
                  captureFd, options.passFd);
    return pid;
}

} // namespace

Process::Process(const std::vector<std::string>& argv, const Environment& env,
                 const StartOptions& options)
    : m_pid(Spawn(argv, env, options, -1)) {}

Process::Process(Process&& other) noexcept : m_pid(other.m_pid), m_status(other.m_status) {
    other.m_pid = -1;
}

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        Stop();
        m_pid = other.m_pid;
        m_status = other.m_status;
        other.m_pid = -1;
    }
    return *this;
}

bool Process::Running() {
    if (m_pid <= 0 || m_status)
        return false;
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid)
        m_status = status;
    return !m_status;
}

std::optional<int> Process::Wait(std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (Running() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(5ms);
    return m_status;
}

int Process::Stop(std::chrono::milliseconds grace) {
    if (m_pid <= 0)
        return -1;
    if (Running()) {
        kill(m_pid, SIGTERM);
        if (!Wait(grace)) {
            kill(m_pid, SIGKILL);
            int status = 0;
            if (waitpid(m_pid, &status, 0) == m_pid)
                m_status = status;
        }
    }
    return m_status.value_or(-1);
}

bool RunResult::Succeeded() const {
    return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

RunResult Run(const std::vector<std::string>& argv, const Environment& env,
              std::chrono::milliseconds timeout) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    pid_t pid = -1;
    try {
        pid = Spawn(argv, env, {}, fds[1]);
    } catch (...) {
        close(fds[0]);
        close(fds[1]);
        throw;
    }
    close(fds[1]);
    RunResult result;
    const auto until = std::chrono::steady_clock::now() + timeout;
    char buffer[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        pollfd p{fds[0], POLLIN, 0};
        if (left <= 0ms || poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        result.output.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    // The output has ended or the time is up: give it a moment to exit, then kill it.
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + 1s;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(2ms);
    }
    result.status = status;
    return result;
}

std::string DescribeStatus(int status) {
    if (status < 0)
        return "not started or not reaped";
    if (WIFEXITED(status))
        return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "killed by signal " + std::to_string(WTERMSIG(status));
    return "wait status " + std::to_string(status);
}

} // namespace e2e
