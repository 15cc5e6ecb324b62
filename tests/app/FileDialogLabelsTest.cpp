// The labels of the open and save dialogs: each mnemonic is an underlined
// letter that moves the focus to its field, never a literal "&".
#include "ShellFixture.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QTest>

namespace shell_test {
namespace {

struct LabelsSeen {
    std::vector<std::string> literalAmpersands; // labels that would show their "&"
    std::map<char, std::string> focusByKey;     // Alt+letter -> object name of the focus
};

LabelsSeen LookAtLabels(QWidget* modal) {
    LabelsSeen seen;
    QFileDialog* dialog = AsFileDialog(modal);
    if (dialog == nullptr) {
        return seen;
    }
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        if (label->isVisibleTo(dialog) && label->text().contains(u'&') &&
            label->buddy() == nullptr) {
            seen.literalAmpersands.push_back(label->text().toStdString());
        }
    }
    dialog->activateWindow();
    testing_support::PumpUntil([dialog] { return QApplication::activeWindow() == dialog; }, 2000);
    for (const char key : {'I', 'N', 'T'}) {
        QTest::keyClick(dialog, Qt::Key(key), Qt::AltModifier);
        QWidget* focus = QApplication::focusWidget();
        seen.focusByKey[key] = focus != nullptr ? focus->objectName().toStdString() : "(none)";
    }
    CancelFileDialog(modal);
    return seen;
}

class FileDialogLabels : public ShellFixture, public ::testing::WithParamInterface<UINT> {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        StoreSettings("Interval=100000\n");
        StartAndSettle();
    }
};

TEST_P(FileDialogLabels, ShowNoLiteralAmpersandAndTheirKeysReachTheirFields) {
    LabelsSeen seen;
    modals->Then([&](QWidget* modal) { seen = LookAtLabels(modal); });
    Command(GetParam());
    ASSERT_EQ(modals->ModalsSeen(), 1);
    EXPECT_TRUE(seen.literalAmpersands.empty())
        << "shown with its \"&\": " << ::testing::PrintToString(seen.literalAmpersands);
    EXPECT_EQ(seen.focusByKey['I'], "lookInCombo");
    EXPECT_EQ(seen.focusByKey['N'], "fileNameEdit");
    EXPECT_EQ(seen.focusByKey['T'], "fileTypeCombo");
}

INSTANTIATE_TEST_SUITE_P(OpenAndSave, FileDialogLabels,
                         ::testing::Values(UINT(ID_FILE_OPEN), UINT(ID_FILE_SAVE)));

} // namespace
} // namespace shell_test
