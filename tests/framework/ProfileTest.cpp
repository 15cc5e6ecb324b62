// The profile's recent-file list, on a real settings file.
#include "framework/afxwin.h"

#include "TestSupport.h"

#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override { app.SetRegistryKey("Solvaret"); }
    QSettings File() const { return QSettings(config.SettingsFile(), QSettings::IniFormat); }
    testing_support::TempConfig config;
    CWinApp app{"Solvaret"};
};

TEST_F(ProfileTest, TheRecentFileListKeepsTheNewestFourInItsOwnSection) {
    app.LoadStdProfileSettings(4);
    for (const char* path : {"/a/1.txt", "/a/2.txt", "/a/3.txt", "/a/4.txt", "/a/5.txt"}) {
        app.AddToRecentFileList(path);
    }
    std::vector<CString> expected{"/a/5.txt", "/a/4.txt", "/a/3.txt", "/a/2.txt"};
    EXPECT_EQ(app.GetRecentFileList(), expected);
    // Opening a listed file again moves it to the front, without a duplicate.
    app.AddToRecentFileList("/a/3.txt");
    expected = {"/a/3.txt", "/a/5.txt", "/a/4.txt", "/a/2.txt"};
    EXPECT_EQ(app.GetRecentFileList(), expected);
    // Its own section of the same file, next to the settings.
    ASSERT_TRUE(app.WriteProfileInt("Setting", "Interval", 300));
    QSettings file = File();
    EXPECT_EQ(file.childGroups(), (QStringList{"Recent File List", "Setting"}));
    EXPECT_EQ(file.value("Recent File List/File1").toString(), "/a/3.txt");
    // A later run reads the same list.
    CWinApp later{"Solvaret"};
    later.SetRegistryKey("Solvaret");
    later.LoadStdProfileSettings(4);
    EXPECT_EQ(later.GetRecentFileList(), expected);
}

TEST_F(ProfileTest, RecentFilePathsKeepTheirNonAsciiCharacters) {
    app.LoadStdProfileSettings(4);
    const std::string path = "/home/\xE3\x83\x89/\xE8\xAA\xAD\xE3\x82\x80.txt"; // UTF-8
    app.AddToRecentFileList(path.c_str());
    ASSERT_EQ(app.GetRecentFileList().size(), 1u);
    EXPECT_EQ(std::string(app.GetRecentFileList()[0]), path);
}

TEST_F(ProfileTest, WithoutARecentFileListNothingIsKept) {
    app.AddToRecentFileList("/a/1.txt"); // LoadStdProfileSettings not called
    EXPECT_TRUE(app.GetRecentFileList().empty());
    EXPECT_FALSE(QFile::exists(config.SettingsFile()));
}

} // namespace
