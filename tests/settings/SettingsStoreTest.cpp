// The settings store on a real settings file in a private folder: defaults,
// round trip, odd stored values, broken files, and two running copies that
// write at the same time.
#include "framework/afxwin.h"
#include "settings/Settings.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>

#include <gtest/gtest.h>

#include <set>

namespace {

const SettingKey* const kSettings[] = {&kSoundOn, &kWordOn, &kInterval, &kUpNoteOnly, &kSinterval};

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override { app.SetRegistryKey("Solvaret"); }
    UINT Read(const char* key, int defaultValue) {
        return app.GetProfileInt(kSettingSection, key, defaultValue);
    }
    QString FileText() const {
        QFile file(config.SettingsFile());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    testing_support::TempConfig config;
    CWinApp app{"Solvaret"};
};

TEST_F(SettingsStoreTest, TheNamesAndDefaultsAreTheDrills) {
    for (const SettingKey* s : kSettings) {
        SCOPED_TRACE(s->name);
        EXPECT_EQ(Read(s->name, s->defaultValue), UINT(s->defaultValue));
    }
    EXPECT_FALSE(QFile::exists(config.SettingsFile())) << "reading must not create the store";
}

TEST_F(SettingsStoreTest, WrittenValuesReadBackAsUnsignedAndLiveInTheSettingSection) {
    const std::pair<const char*, UINT> values[] = {{kSoundOn.name, 0},
                                                   {kWordOn.name, 1},
                                                   {kInterval.name, 10000},
                                                   {kUpNoteOnly.name, 0},
                                                   {kSinterval.name, 4294967295u}};
    for (const auto& [key, value] : values) {
        EXPECT_TRUE(app.WriteProfileInt(kSettingSection, key, int(value)));
    }
    for (const auto& [key, value] : values) {
        EXPECT_EQ(Read(key, 12345), value) << key;
    }
    const QString text = FileText();
    EXPECT_TRUE(text.contains("[Setting]"));
    EXPECT_TRUE(text.contains("Interval=10000"));
    EXPECT_TRUE(text.contains("Sinterval=4294967295"));
    // Under the organization and application names.
    EXPECT_EQ(QDir(config.Dir()).relativeFilePath(config.SettingsFile()), "Solvaret/Solvaret.ini");
}

TEST_F(SettingsStoreTest, AChangeMadeByAnotherCopyIsSeenByTheNextRead) {
    ASSERT_TRUE(app.WriteProfileInt(kSettingSection, kInterval.name, 700));
    EXPECT_EQ(Read(kInterval.name, 2000), 700u);
    // QSettings notices a changed file by its size and time stamp (to the
    // millisecond): a change of size is seen even within the same millisecond.
    config.WriteFile("[Setting]\nInterval=9000\n");
    EXPECT_EQ(Read(kInterval.name, 2000), 9000u);
}

struct OddValue {
    const char* stored;
    UINT reads; // with default 2000
};

void PrintTo(const OddValue& c, std::ostream* os) {
    *os << "stored \"" << c.stored << "\" reads " << c.reads;
}

class OddStoredValueTest : public SettingsStoreTest,
                           public ::testing::WithParamInterface<OddValue> {};

TEST_P(OddStoredValueTest, ReadsAsTheNumberOrTheDefault) {
    config.WriteFile(std::string("[Setting]\nInterval=") + GetParam().stored + "\n");
    EXPECT_EQ(Read(kInterval.name, 2000), GetParam().reads) << "stored: " << GetParam().stored;
}

INSTANTIATE_TEST_SUITE_P(
    Values, OddStoredValueTest,
    ::testing::Values(OddValue{"50", 50}, OddValue{"2", 2}, OddValue{"0", 0},
                      OddValue{"4294967295", 4294967295u}, OddValue{"4294967296", 2000},
                      OddValue{"99999999999999999999", 2000}, OddValue{"-1", 2000},
                      OddValue{"+5", 2000}, OddValue{"abc", 2000}, OddValue{"12abc", 2000},
                      OddValue{"0x10", 2000}, OddValue{"1.5", 2000}, OddValue{"", 2000},
                      OddValue{"1, 2", 2000}, OddValue{"@Invalid()", 2000},
                      OddValue{"@ByteArray(7)", 2000}));

TEST_F(SettingsStoreTest, AnOnOffValueOfTwoReadsAsStored) {
    config.WriteFile("[Setting]\nSoundOn=2\n");
    EXPECT_EQ(Read(kSoundOn.name, 1), 2u);
}

TEST_F(SettingsStoreTest, AGarbageFileReadsDefaultsAndDoesNotCrash) {
    std::string garbage;
    for (int i = 0; i < 4096; ++i) {
        garbage.push_back(char((i * 131 + 7) % 256));
    }
    garbage += "\n[Setting\nInterval\n=\n\x00\xff[]]]\n";
    config.WriteFile(garbage);
    for (const SettingKey* s : kSettings) {
        EXPECT_EQ(Read(s->name, s->defaultValue), UINT(s->defaultValue)) << s->name;
    }
}

TEST_F(SettingsStoreTest, AWriteOverAGarbageFileSucceedsAndIsReportedSo) {
    config.WriteFile("\x01\x02 not [an ini\n=\n\xff\xfe");
    EXPECT_TRUE(app.WriteProfileInt(kSettingSection, kInterval.name, 1234));
    EXPECT_EQ(Read(kInterval.name, 2000), 1234u);
}

TEST_F(SettingsStoreTest, AnUnreadableStoreReadsDefaultsAndAFailedWriteIsReported) {
    // The store's path is a folder: it can be neither read nor replaced.
    ASSERT_TRUE(QDir().mkpath(config.SettingsFile()));
    EXPECT_EQ(Read(kInterval.name, 2000), 2000u);
    EXPECT_FALSE(app.WriteProfileInt(kSettingSection, kInterval.name, 500));
    EXPECT_EQ(Read(kInterval.name, 2000), 2000u);
}

TEST_F(SettingsStoreTest, TwoCopiesWritingAtOnceLeaveAFileThatReadsRight) {
    constexpr int kRounds = 80;
    for (const SettingKey* s : kSettings) {
        ASSERT_TRUE(app.WriteProfileInt(kSettingSection, s->name, 7));
    }
    std::set<UINT> valid{7};
    for (int id : {1, 2}) {
        for (int r = 0; r < kRounds; ++r) {
            valid.insert(UINT(id * 1000000 + r));
        }
    }
    QProcess writers[2];
    for (int i = 0; i < 2; ++i) {
        writers[i].start(PROFILE_WRITER, {QString::number(i + 1), QString::number(kRounds)});
    }
    for (QProcess& writer : writers) {
        ASSERT_TRUE(writer.waitForStarted(5000));
    }
    // While they write, every read gives a value that one of them wrote.
    int reads = 0;
    while (writers[0].state() != QProcess::NotRunning ||
           writers[1].state() != QProcess::NotRunning) {
        for (const SettingKey* s : kSettings) {
            const UINT value = Read(s->name, 3);
            ASSERT_TRUE(valid.count(value)) << s->name << " read " << value << " while writing";
        }
        ++reads;
        writers[0].waitForFinished(1);
        writers[1].waitForFinished(1);
    }
    for (QProcess& writer : writers) {
        EXPECT_EQ(writer.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(writer.exitCode(), 0) << "a write failed";
    }
    EXPECT_GT(reads, 0);
    // At the end each key holds the last value of one of the two copies.
    const std::set<UINT> last{UINT(1000000 + kRounds - 1), UINT(2000000 + kRounds - 1)};
    for (const SettingKey* s : kSettings) {
        EXPECT_TRUE(last.count(Read(s->name, 3))) << s->name;
    }
    QSettings file(config.SettingsFile(), QSettings::IniFormat);
    EXPECT_EQ(file.status(), QSettings::NoError);
    EXPECT_EQ(file.childGroups(), QStringList{"Setting"});
    file.beginGroup("Setting");
    EXPECT_EQ(file.childKeys().size(), 5);
}

} // namespace
