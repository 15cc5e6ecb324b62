// What `cmake --install` puts into a prefix, and what `cpack -G DEB` makes of the same tree.
#include "MakePackage.h"
#include "Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

const fs::path kBuild = SOLVARET_BUILD_DIR;

// A fresh folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "solvaret-pkg-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

// The tools' environment: this process's own, in the C.UTF-8 locale.
e2e::Environment ToolEnv() {
    e2e::Environment env = e2e::Environment::Inherited();
    env.Set("LC_ALL", "C.UTF-8");
    return env;
}

e2e::RunResult RunTool(const std::vector<std::string>& argv,
                       std::chrono::milliseconds timeout = 60s) {
    return e2e::Run(argv, ToolEnv(), timeout);
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The 29 sample stems, C6 down to C2: octave digit and letter.
std::set<std::string> SampleStems() {
    std::set<std::string> stems;
    const std::string letters = "CBAGFED";
    for (int i = 0; i < 29; ++i) {
        const int octave = 6 - (i + 6) / 7;
        stems.insert(std::to_string(octave) + letters[i % 7]);
    }
    // Standard notation's, one per MIDI key it can sound: p023 .. p097.
    for (int key = 23; key <= 97; ++key) {
        char stem[8];
        std::snprintf(stem, sizeof stem, "p%03d", key);
        stems.insert(stem);
    }
    return stems;
}

// Width and height from a PNG's IHDR chunk; nothing if the file is no PNG.
std::optional<std::pair<int, int>> PngSize(const fs::path& path) {
    const std::string bytes = ReadText(path);
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
        bytes.compare(12, 4, "IHDR") != 0)
        return std::nullopt;
    const auto be32 = [&](std::size_t at) {
        int v = 0;
        for (std::size_t i = 0; i < 4; ++i)
            v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    return std::pair{be32(16), be32(20)};
}

class InstalledTree : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_prefix = new TempDir;
        s_install =
            RunTool({"cmake", "--install", kBuild.string(), "--prefix", s_prefix->Path().string()});
    }
    static void TearDownTestSuite() {
        delete s_prefix;
        s_prefix = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(s_install.Succeeded()) << e2e::DescribeStatus(s_install.status) << "\n"
                                           << s_install.output;
    }
    static fs::path Prefix() { return s_prefix->Path(); }

    static inline TempDir* s_prefix = nullptr;
    static inline e2e::RunResult s_install;
};

TEST_F(InstalledTree, HoldsTheProgramAndTheSoundLibraryItFinds) {
    const fs::path program = Prefix() / "bin" / "solvaret";
    ASSERT_TRUE(fs::is_regular_file(program));
    EXPECT_NE(fs::status(program).permissions() & fs::perms::owner_exec, fs::perms::none);
    std::vector<fs::path> libraries;
    for (const auto& entry : fs::recursive_directory_iterator(Prefix()))
        if (entry.path().filename().string().starts_with("libkbgm.so"))
            libraries.push_back(entry.path());
    ASSERT_FALSE(libraries.empty()) << "no libkbgm.so installed";
    // A private library: in the program's own folder, not in the system's library path.
    for (const fs::path& library : libraries)
        EXPECT_EQ(library.parent_path().filename(), "solvaret") << library;
    // The installed program loads the installed library, not the build tree's.
    const e2e::RunResult ldd = RunTool({"ldd", program.string()});
    const auto line = ldd.output.find("libkbgm.so");
    ASSERT_NE(line, std::string::npos) << ldd.output;
    const std::string resolved = ldd.output.substr(line, ldd.output.find('\n', line) - line);
    EXPECT_NE(resolved.find(Prefix().string()), std::string::npos) << resolved;
}

TEST_F(InstalledTree, HoldsTheDrillsAndStandardNotationsSamples) {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(Prefix() / "share" / "solvaret" / "Data")) {
        EXPECT_EQ(entry.path().extension(), ".mid") << entry.path();
        EXPECT_EQ(ReadText(entry.path()).substr(0, 4), "MThd") << entry.path();
        found.insert(entry.path().stem().string());
    }
    EXPECT_EQ(found, SampleStems());
}

TEST_F(InstalledTree, HoldsAValidDesktopEntry) {
    const fs::path entry = Prefix() / "share" / "applications" / "org.example.solvaret.desktop";
    ASSERT_TRUE(fs::is_regular_file(entry));
    const e2e::RunResult check = RunTool({"desktop-file-validate", entry.string()});
    EXPECT_TRUE(check.Succeeded() && check.output.empty()) << check.output;
    const std::string text = ReadText(entry);
    for (const char* line :
         {"\nName=Solvaret\n", "\nName[ja]=", "\nExec=solvaret\n", "\nIcon=solvaret\n",
          "\nTerminal=false\n", "\nCategories=Education;Music;\n"})
        EXPECT_NE(text.find(line), std::string::npos) << "missing " << line;
}

TEST_F(InstalledTree, HoldsTheIconInTheHicolorTheme) {
    const fs::path theme = Prefix() / "share" / "icons" / "hicolor";
    const std::string svg = ReadText(theme / "scalable" / "apps" / "solvaret.svg");
    EXPECT_NE(svg.find("<svg"), std::string::npos) << "no scalable icon";
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const std::string dir = std::to_string(size) + "x" + std::to_string(size);
        EXPECT_EQ(PngSize(theme / dir / "apps" / "solvaret.png"), (std::pair{size, size})) << dir;
    }
}

// The software centres' metadata: valid as AppStream's strict check sees it, named by the id
// of the desktop entry, with a screenshot of the real window, 140 x 200 with its frame.
TEST_F(InstalledTree, HoldsAppStreamMetadataThatValidates) {
    const fs::path metainfo = Prefix() / "share" / "metainfo" / "org.example.solvaret.metainfo.xml";
    ASSERT_TRUE(fs::is_regular_file(metainfo));
    const e2e::RunResult check =
        RunTool({"appstreamcli", "validate", "--strict", "--no-net", metainfo.string()});
    EXPECT_TRUE(check.Succeeded()) << check.output;
    const std::string text = ReadText(metainfo);
    for (const char* part :
         {"<id>org.example.solvaret</id>",
          "<launchable type=\"desktop-id\">org.example.solvaret.desktop</launchable>",
          "<summary xml:lang=\"ja\">", "<p xml:lang=\"ja\">", "<content_rating type=\"oars-1.1\"",
          "<release version=\"1.0.0.1\" date=\"",
          "<project_license>GPL-3.0-or-later</project_license>"})
        EXPECT_NE(text.find(part), std::string::npos) << "missing " << part;
    EXPECT_TRUE(
        fs::is_regular_file(Prefix() / "share" / "applications" / "org.example.solvaret.desktop"));
    EXPECT_EQ(PngSize(Prefix() / "share" / "solvaret" / "screenshots" / "solvaret.png"),
              (std::pair{140, 200}));
}

// The manual page renders without a warning and covers options, files, environment and exit
// status.
TEST_F(InstalledTree, HoldsAManualPageThatRendersCleanly) {
    const fs::path page = Prefix() / "share" / "man" / "man1" / "solvaret.1.gz";
    ASSERT_TRUE(fs::is_regular_file(page));
    e2e::Environment env = e2e::Environment::Inherited();
    env.Set("LC_ALL", "C.UTF-8");
    env.Set("MANWIDTH", "80");
    env.Set("MAN_KEEP_FORMATTING", "0");
    const e2e::RunResult rendered =
        e2e::Run({"sh", "-c", "man --warnings -l \"$1\" 2>&1 >/dev/null; man -l \"$1\" | col -b",
                  "man", page.string()},
                 env, 60s);
    ASSERT_TRUE(rendered.Succeeded()) << rendered.output;
    EXPECT_TRUE(rendered.output.starts_with("SOLVARET(1)")) << "warnings or no page:\n"
                                                            << rendered.output;
    for (const char* part : {"--help", "--version", "-platform", "Solvaret.ini", "Data/",
                             "/usr/share/solvaret/Data/", "SOLVARET_SOUNDFONT", "EXIT STATUS"})
        EXPECT_NE(rendered.output.find(part), std::string::npos) << "missing " << part;
}

// The licence, GPL-3.0 or later, in Debian's machine-readable copyright format, pointing at the
// licence text Debian ships.
TEST_F(InstalledTree, HoldsTheCopyrightFileUnderTheGpl) {
    const std::string text = ReadText(Prefix() / "share" / "doc" / "solvaret" / "copyright");
    for (const char* part :
         {"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n",
          "\nFiles: *\nCopyright: 2026 Solvaret developers\nLicense: GPL-3+\n",
          "\nLicense: GPL-3+\n This program is free software",
          "either version 3 of the License, or\n (at your option) any later version.",
          "\"/usr/share/common-licenses/GPL-3\""})
        EXPECT_NE(text.find(part), std::string::npos) << "missing " << part << " in\n" << text;
}

// The package from the same build: name, version, maintainer, and the libraries and data
// the program needs at run time declared as dependencies.
TEST(DebianPackage, DeclaresItsDependenciesAndHoldsTheInstalledTree) {
    TempDir out;
    const auto [made, debs] = packaging::MakeDebianPackage(kBuild, out.Path(), ToolEnv());
    ASSERT_TRUE(made.Succeeded()) << made.output;
    ASSERT_EQ(debs.size(), 1u) << made.output;
    const e2e::RunResult field = RunTool({"dpkg-deb", "-f", debs[0].string()});
    ASSERT_TRUE(field.Succeeded());
    EXPECT_NE(field.output.find("Package: solvaret\n"), std::string::npos) << field.output;
    EXPECT_NE(field.output.find("Version: 1.0.0.1\n"), std::string::npos) << field.output;
    EXPECT_NE(field.output.find("Maintainer: Solvaret developers <dev@solvaret.invalid>\n"),
              std::string::npos)
        << field.output;
    const auto at = field.output.find("\nDepends: ");
    ASSERT_NE(at, std::string::npos) << field.output;
    const std::string depends = field.output.substr(at, field.output.find('\n', at + 1) - at);
    for (const char* package : {"fluid-soundfont-gm", "fonts-ipafont-gothic", "fonts-noto-core",
                                "qt6-qpa-plugins", "libqt6widgets6", "libfluidsynth3", "libc6"})
        EXPECT_NE(depends.find(package), std::string::npos) << package << " not in" << depends;

    const e2e::RunResult contents = RunTool({"dpkg-deb", "-c", debs[0].string()});
    for (const char* path :
         {"./usr/bin/solvaret", "./usr/share/applications/org.example.solvaret.desktop",
          "./usr/share/metainfo/org.example.solvaret.metainfo.xml",
          "./usr/share/man/man1/solvaret.1.gz", "./usr/share/doc/solvaret/copyright",
          "./usr/share/doc/solvaret/changelog.gz", "./usr/share/solvaret/Data/6C.mid",
          "./usr/share/solvaret/Data/2C.mid",
          "./usr/share/icons/hicolor/scalable/apps/solvaret.svg",
          "./usr/share/icons/hicolor/48x48/apps/solvaret.png", "libkbgm.so"})
        EXPECT_NE(contents.output.find(path), std::string::npos) << path << " not in the package";

    // lintian: no error and no warning (its overrides are in the package, each with its reason).
    const e2e::RunResult lint = RunTool(
        {"sh", "-c", "lintian --tag-display-limit 0 \"$1\" 2>&1 | grep -v '^running with root'",
         "lintian", debs[0].string()},
        300s);
    EXPECT_EQ(lint.output, "") << "lintian:\n" << lint.output;
}

} // namespace
