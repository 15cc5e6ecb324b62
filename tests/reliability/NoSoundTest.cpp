// No audio output (this test runs with no sound server and an empty ALSA configuration), a sound
// server that never answers, or a SoundFont that cannot be read: "1" at start, soon, and nothing
// on the terminal; every sample still loads, and the drill draws and names its notes; each play
// fails with "3" and the repaint goes on.
#include "DrillChecks.h"
#include "DrillFixture.h"

#include "drill/NoteTable.h"
#include "kbgm/kbgm_testing.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace reliability {
namespace {

namespace fs = std::filesystem;

enum class Made {
    Nothing,
    Garbage,      // a file that only starts like a SoundFont
    Truncated,    // the first 100,000 bytes of the system's SoundFont
    SilentServer, // PULSE_SERVER names a socket that takes connections and never answers
};

struct SoundFontCase {
    const char* name;
    std::string path; // SOLVARET_SOUNDFONT; empty leaves the lookup to the library
    Made made = Made::Nothing;
};

// A listening socket nobody reads: connections are taken by the kernel and never answered.
int ListenSilently(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, 16) != 0)
        ADD_FAILURE() << "cannot listen on " << path;
    return fd;
}

// What this process writes on its standard error while the object lives.
class StandardErrorCapture {
public:
    explicit StandardErrorCapture(const std::string& path) : m_path(path) {
        std::fflush(stderr);
        m_saved = dup(2);
        const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(file, 2);
        ::close(file);
    }
    ~StandardErrorCapture() { Restore(); }
    std::string Restore() {
        if (m_saved >= 0) {
            std::fflush(stderr);
            dup2(m_saved, 2);
            ::close(m_saved);
            m_saved = -1;
        }
        std::ifstream in(m_path);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::string m_path;
    int m_saved = -1;
};

class NoSound : public drill_test::DrillViewFixture,
                public ::testing::WithParamInterface<SoundFontCase> {
protected:
    void SetUp() override {
        DrillViewFixture::SetUp();
        std::string path = GetParam().path;
        const std::string dir = config.Dir().toStdString();
        if (GetParam().made == Made::Garbage) {
            path = dir + "/garbage.sf2";
            std::ofstream(path) << "RIFF\x10\0\0\0sfbkLIST not a SoundFont";
        }
        if (GetParam().made == Made::Truncated) {
            path = dir + "/truncated.sf2";
            std::ifstream in(fs::canonical("/usr/share/sounds/sf2/default-GM.sf2"),
                             std::ios::binary);
            std::string head(100000, '\0');
            in.read(head.data(), std::streamsize(head.size()));
            std::ofstream(path, std::ios::binary) << head;
        }
        if (GetParam().made == Made::SilentServer) {
            m_silent = ListenSilently(dir + "/silent");
            m_server = getenv("PULSE_SERVER");
            setenv("PULSE_SERVER", ("unix:" + dir + "/silent").c_str(), 1);
        }
        if (path.empty())
            unsetenv("SOLVARET_SOUNDFONT");
        else
            setenv("SOLVARET_SOUNDFONT", path.c_str(), 1);
    }
    void TearDown() override {
        DrillViewFixture::TearDown();
        unsetenv("SOLVARET_SOUNDFONT");
        if (m_silent >= 0) {
            ::close(m_silent);
            setenv("PULSE_SERVER", m_server.c_str(), 1);
        }
    }

private:
    int m_silent = -1;
    std::string m_server;
};

TEST_P(NoSound, OneAtStartThenTheDrillDrawsAndNamesNotes) {
    {
        // The sound library on its own: it fails soon and prints nothing.
        StandardErrorCapture terminal(config.Dir().toStdString() + "/stderr");
        if (!GetParam().path.empty() || GetParam().made == Made::Garbage ||
            GetParam().made == Made::Truncated) {
            // The SoundFont alone already makes the open fail, audio output or not.
            EXPECT_NE(KBGMOpenOffline(), 0);
            KBGMClose();
        }
        const auto start = std::chrono::steady_clock::now();
        EXPECT_NE(KBGMOpen(10, -1), 0);
        // A sound server gets 2 s to answer; ALSA's answer is at once.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
        KBGMClose();
        EXPECT_EQ(terminal.Restore(), "");
    }
    Activate();
    EXPECT_EQ(drill_test::BoxTexts(modals), std::vector<std::string>{"1"});
    for (int i = 0; i < 29; ++i)
        EXPECT_NE(g_noteTable[i].sound, 0u) << "row " << i;

    for (int note : {1, 15, 19}) {
        modals.Clear();
        view->m_nNote = note;
        RepaintNow();
        EXPECT_EQ(drill_test::BoxTexts(modals), std::vector<std::string>{"3"}) << note;
        const QImage surface = Surface();
        EXPECT_TRUE(NoteheadDrawn(surface, note)) << note;
        EXPECT_TRUE(LabelDrawn(surface)) << note;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Output, NoSound,
    ::testing::Values(SoundFontCase{"NoSoundServer", ""},
                      SoundFontCase{"SoundFontMissing", "/nonexistent/none.sf2"},
                      SoundFontCase{"SoundFontIsADirectory", "/tmp"},
                      SoundFontCase{"SoundFontNotASoundFont", "", Made::Garbage},
                      SoundFontCase{"SoundFontTruncated", "", Made::Truncated},
                      SoundFontCase{"ServerNeverAnswers", "", Made::SilentServer}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace reliability
