// The Options dialog on a real settings file: what it shows, what OK checks
// and stores, its messages, its keyboard order and its layout.
#include "DialogDriving.h"
#include "Messages.h"
#include "TestSupport.h"

#include "framework/afxwin.h"
#include "res/Dialogs.h"
#include "res/resource.h"
#include "settings/OptionsDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>

#include <gtest/gtest.h>

#include <map>
#include <optional>

using namespace options_testing;
using testing_support::ModalDriver;
using testing_support::TempConfig;

namespace {

// Stored before each press, so that "not written" can be told from a default.
const std::string kEarlierStore = "[Setting]\nSoundOn=1\nWordOn=0\nInterval=1234\n"
                                  "UpNoteOnly=1\nSinterval=321\n";

class OptionsDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_resources.dialogs = g_dialogTemplates;
        afx::SetResources(&m_resources);
        m_app.SetRegistryKey("Solvaret");
    }
    void TearDown() override { afx::SetResources(nullptr); }

    // The stored values of section "Setting", read from the file itself.
    std::map<QString, QString> Stored() const {
        QSettings file(m_config.SettingsFile(), QSettings::IniFormat);
        std::map<QString, QString> values;
        file.beginGroup("Setting");
        for (const QString& key : file.childKeys()) {
            values[key] = file.value(key).toString();
        }
        return values;
    }
    static std::map<QString, QString> Values(int sound, int word, int interval, int mode,
                                             int pause) {
        return {{"SoundOn", QString::number(sound)},
                {"WordOn", QString::number(word)},
                {"Interval", QString::number(interval)},
                {"UpNoteOnly", QString::number(mode)},
                {"Sinterval", QString::number(pause)}};
    }

    QLineEdit* Edit(int id) { return qobject_cast<QLineEdit*>(m_dlg.GetDlgItem(id)); }
    QCheckBox* Check(int id) { return qobject_cast<QCheckBox*>(m_dlg.GetDlgItem(id)); }
    QPushButton* Button(int id) { return qobject_cast<QPushButton*>(m_dlg.GetDlgItem(id)); }
    // Turns every check box over with the mouse, as a user would.
    void ToggleAllChecks() {
        for (int id : {IDC_SOUND_ON, IDC_WORD_ON, IDC_UP_NOTE_ONLY}) {
            QTest::mouseClick(Check(id), Qt::LeftButton, {}, QPoint(5, Check(id)->height() / 2));
        }
    }
    void TypeTimes(const QString& interval, const QString& pause) {
        TypeInto(Edit(IDC_INTERVAL), interval);
        TypeInto(Edit(IDC_SINTERVAL), pause);
    }
    // After a refused OK: the dialog is still open; then Cancel closes it.
    void ExpectOpenThenCancel() {
        m_driver.Then([this](QWidget* modal) {
            EXPECT_TRUE(modal->isVisible());
            ClickLater(Button(IDCANCEL));
        });
    }
    std::vector<QString> Messages() const {
        std::vector<QString> texts;
        for (const auto& box : m_driver.Boxes()) {
            texts.push_back(box.text);
            EXPECT_EQ(box.title, "Solvaret");
            EXPECT_EQ(box.icon, int(QMessageBox::Warning));
        }
        return texts;
    }

    TempConfig m_config;
    CWinApp m_app{"Solvaret"};
    ResourceTable m_resources;
    ModalDriver m_driver;
    COptionsDialog m_dlg;
    Watchdog m_watchdog{m_dlg};
};

TEST_F(OptionsDialogTest, ConstructorSetsAllMembersToZero) {
    EXPECT_EQ(m_dlg.m_bWordOn, 0);
    EXPECT_EQ(m_dlg.m_bSoundOn, 0);
    EXPECT_EQ(m_dlg.m_nInterval, 0u);
    EXPECT_EQ(m_dlg.m_bUpNoteOnly, 0);
    EXPECT_EQ(m_dlg.m_nSinterval, 0u);
}

TEST_F(OptionsDialogTest, EmptyStoreShowsTheDefaultsAndCancelWritesNothing) {
    m_driver.Then([this](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), QString::fromUtf8("オプション"));
        EXPECT_TRUE(Check(IDC_SOUND_ON)->isChecked());
        EXPECT_TRUE(Check(IDC_WORD_ON)->isChecked());
        EXPECT_TRUE(Check(IDC_UP_NOTE_ONLY)->isChecked());
        EXPECT_EQ(Edit(IDC_INTERVAL)->text(), "2000");
        EXPECT_EQ(Edit(IDC_SINTERVAL)->text(), "0");
        ClickLater(Button(IDCANCEL));
    });
    EXPECT_EQ(m_dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(Stored().empty());
    EXPECT_TRUE(m_driver.Boxes().empty());
}

TEST_F(OptionsDialogTest, OkWithNothingChangedWritesAllFiveAndCloses) {
    m_driver.Then([this](QWidget*) { ClickLater(Button(IDOK)); });
    EXPECT_EQ(m_dlg.DoModal(), IDOK);
    EXPECT_EQ(Stored(), Values(1, 1, 2000, 1, 0));
    EXPECT_TRUE(m_driver.Boxes().empty());
}

TEST_F(OptionsDialogTest, ValuesStoredFromOutsideAreShownUnchangedAndRefusedOnOk) {
    m_config.WriteFile("[Setting]\nSoundOn=2\nWordOn=0\nInterval=50\nUpNoteOnly=7\nSinterval=0\n");
    m_driver.Then([this](QWidget*) {
        EXPECT_TRUE(Check(IDC_SOUND_ON)->isChecked());
        EXPECT_FALSE(Check(IDC_WORD_ON)->isChecked());
        EXPECT_TRUE(Check(IDC_UP_NOTE_ONLY)->isChecked());
        EXPECT_EQ(Edit(IDC_INTERVAL)->text(), "50");
        EXPECT_EQ(Edit(IDC_SINTERVAL)->text(), "0");
        ClickLater(Button(IDOK));
    });
    m_driver.ThenClick("OK");
    ExpectOpenThenCancel();
    EXPECT_EQ(m_dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(Messages(), std::vector<QString>{kIntervalMessage});
    // The on/off values of the press are written as 1 and 0; the times stay.
    EXPECT_EQ(Stored(), Values(1, 0, 50, 1, 0));
}

// One press of OK with these two times typed: which message shows, what is
// stored afterwards (a refused press is followed by Cancel).
struct TimesCase {
    const char* interval;
    const char* pause;
    enum { None, Interval, Pause } message;
    int storedInterval;
    int storedPause;
};
void PrintTo(const TimesCase& c, std::ostream* os) {
    *os << "interval \"" << c.interval << "\" pause \"" << c.pause << "\"";
}

class OptionsTimesTest : public OptionsDialogTest,
                         public ::testing::WithParamInterface<TimesCase> {};

TEST_P(OptionsTimesTest, StoresWhatIsInRangeAndClosesOnlyWhenBothAre) {
    const TimesCase& c = GetParam();
    m_config.WriteFile(kEarlierStore);
    m_driver.Then([&](QWidget*) {
        ToggleAllChecks();
        TypeTimes(c.interval, c.pause);
        ClickLater(Button(IDOK));
    });
    if (c.message != TimesCase::None) {
        m_driver.ThenClick("OK");
        ExpectOpenThenCancel();
    }
    EXPECT_EQ(m_dlg.DoModal(), c.message == TimesCase::None ? IDOK : IDCANCEL);
    const std::vector<QString> expected = c.message == TimesCase::None ? std::vector<QString>{}
                                          : c.message == TimesCase::Interval
                                              ? std::vector<QString>{kIntervalMessage}
                                              : std::vector<QString>{kPauseMessage};
    EXPECT_EQ(Messages(), expected);
    // The on/off values of the press are stored before any check.
    EXPECT_EQ(Stored(), Values(0, 1, c.storedInterval, 0, c.storedPause));
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, OptionsTimesTest,
    ::testing::Values(TimesCase{"0", "0", TimesCase::Interval, 1234, 321},
                      TimesCase{"99", "0", TimesCase::Interval, 1234, 321},
                      TimesCase{"100", "0", TimesCase::Pause, 100, 321},
                      TimesCase{"250", "0", TimesCase::Pause, 250, 321},
                      TimesCase{"499", "0", TimesCase::Pause, 499, 321},
                      TimesCase{"499", "4294967295", TimesCase::Pause, 499, 321},
                      TimesCase{"500", "0", TimesCase::None, 500, 0},
                      TimesCase{"500", "1", TimesCase::Pause, 500, 321},
                      TimesCase{"2000", "1500", TimesCase::None, 2000, 1500},
                      TimesCase{"2000", "1501", TimesCase::Pause, 2000, 321},
                      TimesCase{"10000", "0", TimesCase::None, 10000, 0},
                      TimesCase{"10000", "9500", TimesCase::None, 10000, 9500},
                      TimesCase{"10000", "9501", TimesCase::Pause, 10000, 321},
                      TimesCase{"10000", "4294967295", TimesCase::Pause, 10000, 321},
                      TimesCase{"10001", "0", TimesCase::Interval, 1234, 321},
                      TimesCase{"4294967295", "0", TimesCase::Interval, 1234, 321}),
    [](const auto& info) {
        return std::string("Interval") + info.param.interval + "Pause" + info.param.pause;
    });

TEST_F(OptionsDialogTest, EveryPressOfOkStoresAgainUntilTheValuesAreRight) {
    m_config.WriteFile(kEarlierStore);
    m_driver.Then([this](QWidget*) {
        TypeTimes("300", "0");
        ClickLater(Button(IDOK));
    });
    m_driver.ThenClick("OK"); // the pause message: 300 is below 500
    m_driver.Then([this](QWidget*) {
        EXPECT_EQ(Stored(), Values(1, 0, 300, 1, 321));
        TypeTimes("20000", "0");
        ClickLater(Button(IDOK));
    });
    m_driver.ThenClick("OK"); // the interval message
    m_driver.Then([this](QWidget*) {
        EXPECT_EQ(Stored(), Values(1, 0, 300, 1, 321));
        TypeTimes("800", "300");
        ClickLater(Button(IDOK));
    });
    EXPECT_EQ(m_dlg.DoModal(), IDOK);
    EXPECT_EQ(Messages(), (std::vector<QString>{kPauseMessage, kIntervalMessage}));
    EXPECT_EQ(Stored(), Values(1, 0, 800, 1, 300));
}

// A box whose text is no unsigned number: the message, the focus on that box,
// nothing written by that press, and the dialog open until the box is fixed.
struct NotNumberCase {
    int box;
    const char* text;
};
void PrintTo(const NotNumberCase& c, std::ostream* os) {
    *os << "box " << c.box << " text \"" << c.text << "\"";
}

class OptionsNotNumberTest : public OptionsDialogTest,
                             public ::testing::WithParamInterface<NotNumberCase> {};

TEST_P(OptionsNotNumberTest, ShowsTheMessageAndStoresNothingFromThatPress) {
    const NotNumberCase& c = GetParam();
    const QString bad = QString::fromUtf8(c.text);
    m_config.WriteFile(kEarlierStore);
    const auto before = Stored();
    m_driver.Then([&](QWidget*) {
        ToggleAllChecks();
        TypeTimes(c.box == IDC_INTERVAL ? bad : "3000", c.box == IDC_SINTERVAL ? bad : "700");
        ClickLater(Button(IDOK));
    });
    m_driver.ThenClick("OK");
    m_driver.Then([&](QWidget* modal) {
        EXPECT_TRUE(modal->isVisible());
        EXPECT_TRUE(WaitActive(modal));
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::number(c.box));
        EXPECT_EQ(Edit(c.box)->selectedText(), bad);
        EXPECT_EQ(Stored(), before);
        // The user corrects the box and presses OK again.
        TypeInto(Edit(c.box), c.box == IDC_INTERVAL ? "3000" : "700");
        ClickLater(Button(IDOK));
    });
    EXPECT_EQ(m_dlg.DoModal(), IDOK);
    EXPECT_EQ(Messages(), std::vector<QString>{kNumberMessage});
    EXPECT_EQ(Stored(), Values(0, 1, 3000, 0, 700));
}

std::vector<NotNumberCase> NotNumberCases() {
    std::vector<NotNumberCase> cases;
    for (int box : {IDC_INTERVAL, IDC_SINTERVAL}) {
        for (const char* text : {"", "abc", "-1", "20 00", "4294967296", "２０００", "1e3"}) {
            cases.push_back({box, text});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Texts, OptionsNotNumberTest, ::testing::ValuesIn(NotNumberCases()));

TEST_F(OptionsDialogTest, NoNumberInEitherBoxNeverClosesTheDialog) {
    m_driver.Then([this](QWidget*) {
        TypeTimes("2000", "x");
        KeyLater(Edit(IDC_INTERVAL), Qt::Key_Return); // Enter presses OK
    });
    m_driver.ThenClick("OK");
    m_driver.Then([this](QWidget*) { KeyLater(Edit(IDC_SINTERVAL), Qt::Key_Return); });
    m_driver.ThenClick("OK");
    ExpectOpenThenCancel();
    EXPECT_EQ(m_dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(Messages(), (std::vector<QString>{kNumberMessage, kNumberMessage}));
    EXPECT_TRUE(Stored().empty());
}

TEST_F(OptionsDialogTest, FocusStartsOnOkAndTabFollowsTheTemplateOrder) {
    std::vector<QString> visited;
    m_driver.Then([&](QWidget* modal) {
        EXPECT_TRUE(WaitActive(modal));
        for (int i = 0; i < 8; ++i) {
            QWidget* focus = QApplication::focusWidget();
            visited.push_back(focus != nullptr ? focus->objectName() : QString("none"));
            QTest::keyClick(focus != nullptr ? focus : modal, Qt::Key_Tab);
        }
        ClickLater(Button(IDCANCEL));
    });
    m_dlg.DoModal();
    // OK, Cancel, sound, text, interval, mode, pause, and round to OK again.
    EXPECT_EQ(visited,
              (std::vector<QString>{"1", "2", "1001", "1002", "1003", "1004", "1005", "1"}));
}

TEST_F(OptionsDialogTest, EscapeCancelsWithoutWriting) {
    m_driver.Then([this](QWidget*) {
        TypeTimes("3000", "100");
        KeyLater(Edit(IDC_INTERVAL), Qt::Key_Escape);
    });
    EXPECT_EQ(m_dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(Stored().empty());
}

// The arrangement on screen: check boxes one under the other at the top
// left, the two time rows below them, OK above Cancel at the top right, and
// every text wholly inside its control.
TEST_F(OptionsDialogTest, LayoutShowsEveryTextInItsPlace) {
    m_driver.Then([this](QWidget* modal) {
        auto geo = [this](int id) { return m_dlg.GetDlgItem(id)->geometry(); };
        EXPECT_LT(geo(IDC_SOUND_ON).bottom(), geo(IDC_WORD_ON).top());
        EXPECT_LT(geo(IDC_WORD_ON).bottom(), geo(IDC_UP_NOTE_ONLY).top());
        EXPECT_LT(geo(IDC_UP_NOTE_ONLY).bottom(), geo(IDC_INTERVAL).top());
        EXPECT_LT(geo(IDC_INTERVAL).bottom(), geo(IDC_SINTERVAL).top());
        EXPECT_LT(geo(IDOK).bottom(), geo(IDCANCEL).top());
        EXPECT_GT(geo(IDOK).left(), geo(IDC_SOUND_ON).right());
        EXPECT_TRUE(modal->rect().contains(geo(IDCANCEL)));
        EXPECT_TRUE(modal->rect().contains(geo(IDC_SINTERVAL)));
        EXPECT_TRUE(Button(IDOK)->isDefault());
        const QFontMetrics metrics(modal->font());
        for (QLabel* label : modal->findChildren<QLabel*>()) {
            EXPECT_LE(metrics.horizontalAdvance(label->text()), label->width())
                << label->text().toStdString();
            EXPECT_LE(metrics.height(), label->height()) << label->text().toStdString();
        }
        std::vector<QString> labels;
        for (QLabel* label : modal->findChildren<QLabel*>()) {
            labels.push_back(label->text());
        }
        EXPECT_EQ(labels, (std::vector<QString>{QString::fromUtf8("表示間隔"), "msec",
                                                QString::fromUtf8("音・文字表示まで"), "msec"}));
        EXPECT_EQ(Button(IDCANCEL)->text(), QString::fromUtf8("ｷｬﾝｾﾙ"));
        EXPECT_EQ(Check(IDC_UP_NOTE_ONLY)->text(), QString::fromUtf8("上の五線付近モード"));
        EXPECT_TRUE(Edit(IDC_INTERVAL)->alignment() & Qt::AlignRight);
        EXPECT_TRUE(Edit(IDC_INTERVAL)->hasFrame());
        ClickLater(Button(IDCANCEL));
    });
    m_dlg.DoModal();
}

} // namespace
