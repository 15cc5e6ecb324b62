/*
 * Builds a fresh application object for each test, starts it through InitInstance with a made-up
 * command line, and tears it down again. The accessors walk from the application's main window to
 * frame, view and document, and give null or an empty string while there is no frame. The note
 * table and the sound recorder are global, so they are reset around each test. The file-dialog
 * helpers run inside ModalDriver actions, while the dialog is open.
 */
#include "ShellFixture.h"

#include "drill/NoteTable.h"
#include "res/Resources.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>

namespace shell_test {

void ShellFixture::SetUp() {
    ASSERT_TRUE(files.isValid());
    afx::SetResources(&SolvaretResources());
    // The table is global and ends at the row with an empty label; zeroing the handles keeps one
    // test's sounds out of the next.
    for (NoteEntry* row = g_noteTable; row->label[0] != '\0'; ++row) {
        row->sound = 0;
    }
    kbgm_recorder::Reset();
    app = std::make_unique<CSolvaretApp>();
    app->LoadAppName();
    modals = std::make_unique<testing_support::ModalDriver>();
}

void ShellFixture::TearDown() {
    if (app->m_pMainWnd != nullptr) {
        app->m_pMainWnd->DestroyWindow();
    }
    // Widgets released with deleteLater go only when this event is delivered, so it is forced
    // here, while the application object still exists.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    modals.reset();
    app.reset();
    kbgm_recorder::SetHook({});
    kbgm_recorder::Reset();
}

void ShellFixture::StoreSettings(const std::string& lines) {
    config.WriteFile("[Setting]\n" + lines);
}

BOOL ShellFixture::Start(const std::vector<std::string>& args) {
    // InitInstance gets raw pointers into these strings, so both vectors are members that outlive
    // the call. The strings must all be in place before their addresses are taken, since growing
    // m_args could move them.
    m_args = {"solvaret"};
    m_args.insert(m_args.end(), args.begin(), args.end());
    m_argv.clear();
    for (std::string& arg : m_args) {
        m_argv.push_back(arg.data());
    }
    app->m_argc = int(m_argv.size());
    app->m_argv = m_argv.data();
    return app->InitInstance();
}

void ShellFixture::StartAndSettle() {
    ASSERT_TRUE(Start());
    ASSERT_NE(Frame(), nullptr);
    ASSERT_TRUE(testing_support::PumpUntil([this] { return Window()->isActiveWindow(); }));
    testing_support::Pump(50);
    // Dropping the calls and boxes of the startup lets a test count only what it causes itself.
    kbgm_recorder::Reset();
    modals->Clear();
}

CFrameWnd* ShellFixture::Frame() const {
    return dynamic_cast<CFrameWnd*>(app->m_pMainWnd);
}

QMainWindow* ShellFixture::Window() const {
    return Frame() != nullptr ? qobject_cast<QMainWindow*>(Frame()->GetWidget()) : nullptr;
}

CSolvaretView* ShellFixture::View() const {
    return Frame() != nullptr ? dynamic_cast<CSolvaretView*>(Frame()->GetActiveView()) : nullptr;
}

CDocument* ShellFixture::Doc() const {
    return Frame() != nullptr ? Frame()->GetActiveDocument() : nullptr;
}

QString ShellFixture::Caption() const {
    return Window() != nullptr ? Window()->windowTitle() : QString();
}

void ShellFixture::Command(UINT id) {
    // Needs a started program, as Frame() is not checked for null here.
    Frame()->OnCmdMsg(id);
    testing_support::Pump(30);
}

QString ShellFixture::PathOf(const QString& name) const {
    return files.filePath(name);
}

QFileDialog* AsFileDialog(QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    EXPECT_NE(dialog, nullptr) << "expected a file dialog";
    return dialog;
}

namespace {
void PressButton(QFileDialog* dialog, QDialogButtonBox::StandardButton which) {
    // The box is looked up by the object name Qt gives it in its own file dialog; a native dialog
    // would not offer these widgets.
    auto* box = dialog->findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_NE(box, nullptr);
    QAbstractButton* button = box->button(which);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    button->click();
}
} // namespace

void ChooseFile(QWidget* modal, const QString& path) {
    QFileDialog* dialog = AsFileDialog(modal);
    ASSERT_NE(dialog, nullptr);
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText(path);
    // The button differs with the dialog's mode: a saving dialog has Save, an opening one Open.
    PressButton(dialog, dialog->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                        : QDialogButtonBox::Open);
}

void CancelFileDialog(QWidget* modal) {
    QFileDialog* dialog = AsFileDialog(modal);
    ASSERT_NE(dialog, nullptr);
    PressButton(dialog, QDialogButtonBox::Cancel);
}

std::string ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    return file.readAll().toStdString();
}

void WriteAll(const QString& path, const std::string& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes.data(), qint64(bytes.size()));
}

} // namespace shell_test
