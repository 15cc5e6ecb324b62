// ./run.sh refuses clearly, before building anything, when there is no display to show on.
#include "Process.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(RunScript, WithoutADisplaySaysSoAndFails) {
    e2e::Environment env = e2e::Environment::Inherited();
    env.Unset("DISPLAY");
    env.Unset("WAYLAND_DISPLAY");
    // Standard error joins standard output, which the run captures.
    const e2e::RunResult run =
        e2e::Run({"sh", "-c", "exec \"$0\" 2>&1", SOLVARET_SOURCE_DIR "/run.sh"}, env);
    EXPECT_FALSE(run.Succeeded());
    EXPECT_NE(run.output.find("no display"), std::string::npos) << run.output;
    // Nothing but its own words: no package installation, configuration or build ran.
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(line.starts_with("run.sh: ")) << line;
}

} // namespace
