// The Debian package installed into a clean Debian 12 root (debootstrap --variant=minbase) with
// apt, as a user would install it, and the installed program run there: its window on a
// private X server, its samples found from another folder, its sound on a null sink.
//
// The minimal root is made once and kept as a tarball under the build folder
// (debian-root/base.tar), as are the packages apt fetches (debian-root/archives); every run
// starts from a fresh copy of the root. When the root cannot be made (no debootstrap, no
// mirror, not root), the test is skipped and says what it did not try.
#include "DesktopSession.h"
#include "MakePackage.h"
#include "XWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

const fs::path kBuild = SOLVARET_BUILD_DIR;
const fs::path kCache = kBuild / "debian-root";

e2e::RunResult Shell(const std::string& script, std::chrono::milliseconds timeout,
                     const e2e::Environment& env = e2e::Environment::Inherited()) {
    return e2e::Run({"sh", "-c", script + " 2>&1"}, env, timeout);
}

// The Debian mirror this machine's apt uses, for debootstrap.
std::string Mirror() {
    const e2e::RunResult found = Shell(
        "cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources"
        " 2>/dev/null | grep -Eo 'https?://[^ ]*/debian/?( |$)' | grep -v security | head -n 1",
        10s);
    std::string mirror = found.output.substr(0, found.output.find_first_of(" \n"));
    return mirror.empty() ? "http://deb.debian.org/debian" : mirror;
}

// The cached minimal root, made on first use; the reason when it cannot be made.
std::string MakeBaseRoot() {
    if (geteuid() != 0)
        return "not root: debootstrap and chroot need root";
    if (fs::exists(kCache / "base.tar"))
        return {};
    fs::create_directories(kCache);
    const fs::path work = kCache / "making";
    const std::string q = "'" + work.string() + "'";
    const e2e::RunResult made =
        Shell("rm -rf " + q + " && debootstrap --variant=minbase bookworm " + q + " " + Mirror() +
                  " && tar -C " + q + " -cf '" + (kCache / "base.tar.part").string() +
                  "' . && mv '" + (kCache / "base.tar.part").string() + "' '" +
                  (kCache / "base.tar").string() + "'; status=$?; rm -rf " + q + "; exit $status",
              900s);
    if (!made.Succeeded())
        return "debootstrap --variant=minbase bookworm failed: " +
               made.output.substr(made.output.size() > 2000 ? made.output.size() - 2000 : 0);
    return {};
}

// The package of this build, made afresh.
fs::path MakePackage(const fs::path& out) {
    const auto [made, debs] =
        packaging::MakeDebianPackage(kBuild, out, e2e::Environment::Inherited());
    EXPECT_TRUE(made.Succeeded()) << made.output;
    return debs.empty() ? fs::path() : debs.front();
}

TEST(CleanDebianRoot, InstalledPackageRunsWithItsWindowSamplesAndSound) {
    const std::string why = MakeBaseRoot();
    if (!why.empty())
        GTEST_SKIP() << "skipped: installing the package into a clean Debian 12 root and running "
                        "it there (window, samples from another folder, sound), because "
                     << why;

    e2e::DesktopSession desktop; // the X server and the sound server, shared with the root
    const fs::path root = desktop.Dir() / "root";
    fs::create_directories(root);
    const fs::path deb = MakePackage(desktop.Dir() / "package");
    ASSERT_FALSE(deb.empty());
    fs::create_directories(kCache / "archives" / "partial");

    // Into the fresh root: the package with apt, its downloads kept in the cache. In a mount
    // namespace of its own, so that every mount ends with it.
    const std::string r = "'" + root.string() + "'";
    const std::string install =
        "set -e; tar -C " + r + " -xf '" + (kCache / "base.tar").string() +
        "'; cp /etc/resolv.conf " + r + "/etc/ 2>/dev/null || true; cp '" + deb.string() + "' " +
        r +
        "/tmp/solvaret.deb; unshare --mount --fork sh -ec '"
        "mount --bind \"$2\" \"$1/var/cache/apt/archives\"; mount -t proc proc \"$1/proc\"; "
        "chroot \"$1\" apt-get update -qq || exit 75; "
        "DEBIAN_FRONTEND=noninteractive chroot \"$1\" apt-get install -y -qq "
        "--no-install-recommends /tmp/solvaret.deb' sh " +
        r + " '" + (kCache / "archives").string() + "'";
    const e2e::RunResult installed = Shell(install, 900s);
    if (WIFEXITED(installed.status) && WEXITSTATUS(installed.status) == 75)
        GTEST_SKIP() << "skipped: installing the package into a clean Debian 12 root and running "
                        "it there, because apt in the root cannot reach the mirror:\n"
                     << installed.output;
    ASSERT_TRUE(installed.Succeeded()) << "apt could not install the package:\n"
                                       << installed.output;

    // The installed program from the root's /, with the session's X server (its abstract
    // socket reaches into the root) and sound server (its folder bound into the root).
    const fs::path session = desktop.Dir();
    const std::string run =
        "exec unshare --mount --fork sh -ec '"
        "mkdir -p \"$1$2\"; mount --bind \"$2\" \"$1$2\"; mount -t proc proc \"$1/proc\"; "
        "exec chroot \"$1\" sh -c \"cd / && exec /usr/bin/solvaret\"' sh " +
        r + " '" + session.string() + "'";
    e2e::Environment env = desktop.Env();
    const std::size_t before = desktop.RecordedCount();
    e2e::Process app({"sh", "-c", run}, env,
                     {.cwd = {},
                      .outputPath = (session / "solvaret.out").string(),
                      .errorPath = (session / "solvaret.err").string()});
    std::optional<e2e::XWindow> window;
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (!window && std::chrono::steady_clock::now() < until) {
        const e2e::RunResult found =
            desktop.Run({"xdotool", "search", "--onlyvisible", "--name", " - Solvaret$"});
        if (!found.output.empty())
            window.emplace(desktop, found.output.substr(0, found.output.find('\n')));
        else
            std::this_thread::sleep_for(100ms);
    }
    const auto log = [&] {
        std::ifstream in(session / "solvaret.err");
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    ASSERT_TRUE(window) << "no window of the installed program\n" << log();
    EXPECT_EQ(window->OuterSize(), (std::pair{140, 200})) << window->Describe();
    int peak = 0;
    const auto soundUntil = std::chrono::steady_clock::now() + 10s;
    while (peak < 1000 && std::chrono::steady_clock::now() < soundUntil) {
        for (const std::int16_t sample : desktop.RecordedSamples(before))
            peak = std::max(peak, std::abs(static_cast<int>(sample)));
        std::this_thread::sleep_for(200ms);
    }
    EXPECT_GE(peak, 1000) << "no sound on the null sink (peak " << peak << ")\n" << log();
    // Only the main window: no message box about a sample that did not load.
    const e2e::RunResult windows =
        desktop.Run({"xdotool", "search", "--onlyvisible", "--name", "Solvaret"});
    EXPECT_EQ(windows.output, window->Id() + "\n") << "a message box beside the window\n" << log();
    app.Stop();
}

} // namespace
