// This build's Debian package, made afresh with cpack.
#pragma once

#include "Process.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace packaging {

struct PackageRun {
    e2e::RunResult made;                     // cpack's own run
    std::vector<std::filesystem::path> debs; // the .deb files in the output folder afterwards
};

// Runs cpack on the build folder `build` in `env`, writing into `out`.
inline PackageRun MakeDebianPackage(const std::filesystem::path& build,
                                    const std::filesystem::path& out, const e2e::Environment& env) {
    using namespace std::chrono_literals;
    PackageRun run{e2e::Run({"cpack", "--config", (build / "CPackConfig.cmake").string(), "-G",
                             "DEB", "-B", out.string()},
                            env, 300s),
                   {}};
    std::error_code missing; // no folder when cpack failed early
    for (const auto& entry : std::filesystem::directory_iterator(out, missing))
        if (entry.path().extension() == ".deb")
            run.debs.push_back(entry.path());
    return run;
}

} // namespace packaging
