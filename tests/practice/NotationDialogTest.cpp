// Standard notation's choices: the settings read from a hand-written profile (bad values fall
// back to the defaults), and the dialog "出題の範囲" on a real settings file: what it shows,
// that each control stores its key, and that a clef offers only its own range.
#include "DialogDriving.h"
#include "TestSupport.h"

#include "framework/afxwin.h"
#include "practice/notation/NotationDialog.h"
#include "res/Dialogs.h"
#include "res/Resources.h"
#include "res/resource.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSettings>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

using namespace options_testing;
using testing_support::ModalDriver;
using testing_support::TempConfig;

namespace {

using notation::Clef;

class NotationSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        afx::SetResources(&SolvaretResources());
        m_app.SetRegistryKey("Solvaret");
    }
    void TearDown() override { afx::SetResources(nullptr); }

    std::map<QString, QString> Stored() const {
        QSettings file(m_config.SettingsFile(), QSettings::IniFormat);
        std::map<QString, QString> values;
        file.beginGroup("Practice");
        for (const QString& key : file.childKeys()) {
            values[key] = file.value(key).toString();
        }
        return values;
    }

    TempConfig m_config;
    CWinApp m_app{"Solvaret"};
};

TEST_F(NotationSettingsTest, NothingStoredReadsAsTheDrillsOwnPicture) {
    const notation::Settings read = notation::ReadSettings();
    EXPECT_EQ(read, notation::Settings{});
    EXPECT_FALSE(read.on);
    EXPECT_EQ(read.clef, Clef::Grand);
    EXPECT_EQ(read.range.low, 36);
    EXPECT_EQ(read.range.high, 84);
}

TEST_F(NotationSettingsTest, AHandWrittenProfileReadsBack) {
    m_config.WriteFile("[Practice]\nNotation=1\nClef=3\nLow=40\nHigh=80\nAccidentals=2\n"
                       "Key=-3\nRandomKey=1\n");
    const notation::Settings read = notation::ReadSettings();
    EXPECT_TRUE(read.on);
    EXPECT_EQ(read.clef, Clef::Alto);
    EXPECT_EQ(read.range.low, 40);
    EXPECT_EQ(read.range.high, 80);
    EXPECT_EQ(read.accidentals, 2);
    EXPECT_EQ(read.key, -3);
    EXPECT_TRUE(read.randomKey);
    // Written again, it reads the same, and the file says the same.
    notation::WriteSettings(read);
    EXPECT_EQ(notation::ReadSettings(), read);
    EXPECT_EQ(Stored().at("Key"), "-3");
    EXPECT_EQ(Stored().at("Clef"), "3");
}

struct BadCase {
    const char* profile;
    notation::Settings expected;
};

TEST_F(NotationSettingsTest, ValuesOutOfRangeOrUnreadableFallBackSilently) {
    notation::Settings treble;
    treble.clef = Clef::Treble;
    treble.range = notation::DefaultRange(Clef::Treble);
    notation::Settings on;
    on.on = true;
    const BadCase cases[] = {
        {"Notation=2", {}},
        {"Notation=yes", {}},
        {"Notation=1\nClef=5", on},
        {"Clef=-1", {}},
        {"Clef=1\nLow=20\nHigh=80", treble}, // below five ledger lines
        {"Clef=1\nLow=60\nHigh=97", treble}, // above them
        {"Clef=1\nLow=80\nHigh=60", treble}, // upside down
        {"Clef=1\nLow=60", treble},          // half a range
        {"Clef=1\nLow=6x\nHigh=70", treble}, // unreadable
        {"Accidentals=4", {}},
        {"Accidentals=-1", {}},
        {"Key=8", {}},
        {"Key=-8", {}},
        {"Key=4294967288", {}}, // -8 as the framework writes it
        {"Key=2.5", {}},
        {"RandomKey=2", {}},
    };
    for (const BadCase& c : cases) {
        m_config.WriteFile(std::string("[Practice]\n") + c.profile + "\n");
        EXPECT_EQ(notation::ReadSettings(), c.expected) << c.profile;
    }
    // The framework's own form of a negative number is read as that number.
    m_config.WriteFile("[Practice]\nKey=4294967293\n");
    EXPECT_EQ(notation::ReadSettings().key, -3);
}

class NotationDialogTest : public NotationSettingsTest {
public:
    QComboBox* List(int id) { return qobject_cast<QComboBox*>(m_dlg.GetDlgItem(id)); }
    QCheckBox* Check(int id) { return qobject_cast<QCheckBox*>(m_dlg.GetDlgItem(id)); }
    QPushButton* Button(int id) { return qobject_cast<QPushButton*>(m_dlg.GetDlgItem(id)); }
    static QString Name(const char8_t* text) { return QString::fromUtf8(text); }

protected:
    ModalDriver m_driver;
    notation::CNotationDialog m_dlg;
    Watchdog m_watchdog{m_dlg};
};

TEST_F(NotationDialogTest, OpensOffWithTheDefaultsAndCancelWritesNothing) {
    m_driver.Then([this](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), Name(u8"出題の範囲"));
        EXPECT_EQ(Check(IDC_NOTATION_ON)->text(), Name(u8"標準の記譜で出題する"));
        EXPECT_FALSE(Check(IDC_NOTATION_ON)->isChecked());
        EXPECT_EQ(List(IDC_CLEF)->currentText(), Name(u8"大譜表"));
        EXPECT_EQ(List(IDC_CLEF)->count(), 5);
        EXPECT_EQ(List(IDC_LOW)->currentText(), Name(u8"2C　ド"));
        EXPECT_EQ(List(IDC_HIGH)->currentText(), Name(u8"6C　ド"));
        EXPECT_EQ(List(IDC_ACCIDENTALS)->currentText(), Name(u8"なし"));
        EXPECT_EQ(List(IDC_KEY)->count(), 15);
        EXPECT_EQ(List(IDC_KEY)->currentText(), Name(u8"なし（ハ長調）"));
        EXPECT_FALSE(Check(IDC_RANDOM_KEY)->isChecked());
        ClickLater(Button(IDCANCEL));
    });
    EXPECT_EQ(m_dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(Stored().empty());
}

// One control changed, then OK: the key it stores (the others keep their defaults).
struct ControlCase {
    const char* name;
    std::function<void(NotationDialogTest&)> change;
    const char* key;
    const char* value;
};

class NotationControlTest : public NotationDialogTest,
                            public ::testing::WithParamInterface<ControlCase> {};

TEST_P(NotationControlTest, EachControlStoresItsKey) {
    const ControlCase& c = GetParam();
    m_driver.Then([&](QWidget*) {
        c.change(*this);
        ClickLater(Button(IDOK));
    });
    EXPECT_EQ(m_dlg.DoModal(), IDOK);
    std::map<QString, QString> expected{{"Notation", "0"}, {"Clef", "0"},        {"Low", "36"},
                                        {"High", "84"},    {"Accidentals", "0"}, {"Key", "0"},
                                        {"RandomKey", "0"}};
    expected[c.key] = c.value;
    EXPECT_EQ(Stored(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Controls, NotationControlTest,
    ::testing::Values(
        ControlCase{"notation", [](NotationDialogTest& t) { t.Check(IDC_NOTATION_ON)->click(); },
                    "Notation", "1"},
        ControlCase{"low",
                    [](NotationDialogTest& t) {
                        t.List(IDC_LOW)->setCurrentText(QString::fromUtf8(u8"1F　ファ"));
                    },
                    "Low", "29"},
        ControlCase{"high",
                    [](NotationDialogTest& t) {
                        t.List(IDC_HIGH)->setCurrentText(QString::fromUtf8(u8"6A　ラ"));
                    },
                    "High", "93"},
        ControlCase{"accidentals",
                    [](NotationDialogTest& t) { t.List(IDC_ACCIDENTALS)->setCurrentIndex(3); },
                    "Accidentals", "3"},
        ControlCase{"key flats", [](NotationDialogTest& t) { t.List(IDC_KEY)->setCurrentIndex(4); },
                    "Key", "-3"},
        ControlCase{"key sharps",
                    [](NotationDialogTest& t) { t.List(IDC_KEY)->setCurrentIndex(14); }, "Key",
                    "7"},
        ControlCase{"random key", [](NotationDialogTest& t) { t.Check(IDC_RANDOM_KEY)->click(); },
                    "RandomKey", "1"}),
    [](const auto& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(NotationDialogTest, AClefOffersOnlyNotesWithinFiveLedgerLinesAndStartsOnItsDefault) {
    m_driver.Then([this](QWidget*) {
        List(IDC_CLEF)->setCurrentIndex(int(Clef::Alto));
        // B1 to D6: five ledger lines below and above the alto staff, the spaces beyond.
        EXPECT_EQ(List(IDC_LOW)->itemText(0), Name(u8"1B　シ"));
        EXPECT_EQ(List(IDC_LOW)->itemText(List(IDC_LOW)->count() - 1), Name(u8"6D　レ"));
        EXPECT_EQ(List(IDC_LOW)->count(), 31);
        EXPECT_EQ(List(IDC_LOW)->currentText(), Name(u8"2G　ソ"));
        EXPECT_EQ(List(IDC_HIGH)->currentText(), Name(u8"5F　ファ"));
        ClickLater(Button(IDOK));
    });
    EXPECT_EQ(m_dlg.DoModal(), IDOK);
    EXPECT_EQ(Stored().at("Clef"), "3");
    EXPECT_EQ(Stored().at("Low"), "43");
    EXPECT_EQ(Stored().at("High"), "77");
}

TEST_F(NotationDialogTest, ShowsWhatIsStoredAndTakesTheEndsInEitherOrder) {
    m_config.WriteFile("[Practice]\nNotation=1\nClef=2\nLow=40\nHigh=60\nAccidentals=1\n"
                       "Key=-2\nRandomKey=1\n");
    m_driver.Then([this](QWidget*) {
        EXPECT_TRUE(Check(IDC_NOTATION_ON)->isChecked());
        EXPECT_EQ(List(IDC_CLEF)->currentText(), Name(u8"ヘ音記号"));
        EXPECT_EQ(List(IDC_LOW)->currentText(), Name(u8"2E　ミ"));
        EXPECT_EQ(List(IDC_HIGH)->currentText(), Name(u8"4C　ド"));
        EXPECT_EQ(List(IDC_ACCIDENTALS)->currentText(), Name(u8"♯"));
        EXPECT_EQ(List(IDC_KEY)->currentText(), Name(u8"♭2つ"));
        EXPECT_TRUE(Check(IDC_RANDOM_KEY)->isChecked());
        List(IDC_LOW)->setCurrentText(Name(u8"3A　ラ"));
        List(IDC_HIGH)->setCurrentText(Name(u8"2A　ラ"));
        ClickLater(Button(IDOK));
    });
    EXPECT_EQ(m_dlg.DoModal(), IDOK);
    EXPECT_EQ(Stored().at("Low"), "45");
    EXPECT_EQ(Stored().at("High"), "57");
    EXPECT_EQ(Stored().at("Key"), "-2");
}

} // namespace
