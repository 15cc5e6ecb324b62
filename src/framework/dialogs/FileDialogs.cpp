#include "FileDialogs.h"

#include "afxapp.h"
#include "afxwnd.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>

#include <utility>

namespace afx {
namespace {
QWidget* DialogOwner() {
    if (QWidget* modal = QApplication::activeModalWidget()) {
        return modal;
    }
    CWnd* main = AfxGetMainWnd();
    return main != nullptr ? main->GetWidget() : nullptr;
}

// Qt's own dialog, so that it looks and behaves the same everywhere (and can
// be driven by tests); the overwrite question is asked by the framework.
void Prepare(QFileDialog& dialog, bool save) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setWindowTitle(FromResource(save ? u8"名前を付けて保存" : u8"開く"));
    dialog.setNameFilter(FromResource(u8"すべてのファイル (*)"));
    dialog.setLabelText(QFileDialog::LookIn, FromResource(u8"ファイルの場所(&I):"));
    dialog.setLabelText(QFileDialog::FileName, FromResource(u8"ファイル名(&N):"));
    dialog.setLabelText(QFileDialog::FileType, FromResource(u8"ファイルの種類(&T):"));
    dialog.setLabelText(QFileDialog::Accept, FromResource(save ? u8"保存(&S)" : u8"開く(&O)"));
    dialog.setLabelText(QFileDialog::Reject, FromResource(u8"キャンセル"));
    // A label shows its mnemonic as an underlined letter only with a buddy;
    // Qt's dialog gives one to the file-name label alone.
    for (const auto& [label, field] :
         {std::pair{"lookInLabel", "lookInCombo"}, std::pair{"fileNameLabel", "fileNameEdit"},
          std::pair{"fileTypeLabel", "fileTypeCombo"}}) {
        auto* text = dialog.findChild<QLabel*>(label);
        auto* buddy = dialog.findChild<QWidget*>(field);
        if (text != nullptr && buddy != nullptr) {
            text->setBuddy(buddy);
        }
    }
}

std::optional<QString> RunDialog(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().first();
}

bool AgreesToReplace(const QString& path) {
    const QString text = FromResource(u8"%1 は既に存在します。\n置き換えますか?")
                             .arg(QDir::toNativeSeparators(path));
    return AfxMessageBox(ToCp932(text).c_str(), MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}
} // namespace

std::optional<std::string> PromptOpenFileName() {
    QFileDialog dialog(DialogOwner());
    Prepare(dialog, false);
    dialog.setDirectory(QDir::currentPath());
    const std::optional<QString> path = RunDialog(dialog);
    if (!path) {
        return std::nullopt;
    }
    return QFile::encodeName(*path).toStdString();
}

std::optional<std::string> PromptSaveFileName(const QString& proposedName,
                                              const QString& directory) {
    QFileDialog dialog(DialogOwner());
    Prepare(dialog, true);
    dialog.setDirectory(directory);
    dialog.selectFile(proposedName);
    for (;;) {
        const std::optional<QString> path = RunDialog(dialog);
        if (!path) {
            return std::nullopt;
        }
        if (!QFileInfo::exists(*path) || AgreesToReplace(*path)) {
            return QFile::encodeName(*path).toStdString();
        }
        // Not to be replaced: back to the dialog with the same name.
        dialog.selectFile(QFileInfo(*path).fileName());
    }
}

} // namespace afx
