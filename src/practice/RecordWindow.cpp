#include "practice/RecordWindow.h"

#include "framework/afxwin.h"
#include "practice/AnswerSettings.h"
#include "practice/CsvExport.h"
#include "practice/ListenBox.h"
#include "practice/PracticeCommon.h"
#include "practice/PracticeSettings.h"
#include "practice/RecordPlace.h"
#include "practice/RecordPlotView.h"
#include "practice/RecordScroll.h"
#include "practice/RecordStaffView.h"
#include "res/resource.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMoveEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace practice {
namespace {
// The frame the window manager puts round a top-level window (none until it has framed it).
QMargins FrameOf(const QWidget* window) {
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
}

// Posted after the drill window's paint request, which the framework posts at low priority as
// Windows does: this window's repaint for a new row follows the answer on screen.
const QEvent::Type kPaintAfterDrill = QEvent::Type(QEvent::registerEventType());

} // namespace

RecordWindow::RecordWindow(Record& record, const NoteStats& stats,
                           std::function<void(bool)> onWeakNotesChanged,
                           const QDateTime& sessionStart)
    : QWidget(nullptr), m_record(record), m_stats(stats),
      m_onWeakNotesChanged(std::move(onWeakNotesChanged)), m_sessionStart(sessionStart) {
    setWindowTitle(Text(IDS_RECORD_TITLE));
    // The content keeps the margins the window's own layout has, and the scroll area round it
    // fills the window: on a screen with room for it, every widget lies where it would without.
    auto* outer = new QVBoxLayout(this);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(outer->contentsMargins());
    outer->setContentsMargins(0, 0, 0, 0);
    m_status = new QLabel(content);
    m_status->hide();
    layout->addWidget(m_status);
    m_staff = new RecordStaffView(stats, content);
    layout->addWidget(m_staff);
    m_legend = new ShareLegend(content);
    layout->addWidget(m_legend);
    m_weakest = new QLabel(content);
    layout->addWidget(m_weakest);
    m_sessionLine = new QLabel(content);
    layout->addWidget(m_sessionLine);
    m_plot = new RecordPlotView(content);
    layout->addWidget(m_plot, 1);
    auto* row = new QHBoxLayout;
    CWinApp* app = AfxGetApp();
    m_weak = new QCheckBox(Text(IDS_RECORD_WEAK_NOTES), content);
    m_weak->setChecked(app->GetProfileInt(kPracticeSection, kWeakNotes, 0) != 0);
    connect(m_weak, &QCheckBox::toggled, this, [this](bool on) {
        AfxGetApp()->WriteProfileInt(kPracticeSection, kWeakNotes, on ? 1 : 0);
        if (m_onWeakNotesChanged) {
            m_onWeakNotesChanged(on);
        }
    });
    m_export = new QPushButton(Text(IDS_RECORD_EXPORT), content);
    connect(m_export, &QPushButton::clicked, this, &RecordWindow::Export);
    row->addWidget(m_weak);
    row->addStretch(1);
    row->addWidget(m_export);
    layout->addLayout(row);
    m_settings = new AnswerSettingsBox(content);
    layout->addWidget(m_settings);
    m_listen = new ListenBox(content);
    layout->addWidget(m_listen);
    m_scroll = new RecordScroll(content, this);
    outer->addWidget(m_scroll);
    ShowStats();
    ShowSession();

    const int width = int(app->GetProfileInt(kPracticeSection, kWindowWidth, 0));
    const int height = int(app->GetProfileInt(kPracticeSection, kWindowHeight, 0));
    resize(width > 0 && height > 0 ? QSize(width, height) : sizeHint().expandedTo(QSize(0, 640)));
    const UINT none = 0x80000000u;
    const UINT x = app->GetProfileInt(kPracticeSection, kWindowX, int(none));
    const UINT y = app->GetProfileInt(kPracticeSection, kWindowY, int(none));
    if (x != none && y != none) {
        m_stored = QPoint(int(x), int(y));
    }
}

RecordWindow::~RecordWindow() {
    if (isVisible()) {
        SaveGeometry();
    }
}

void RecordWindow::ShowAndRaise(QWidget* drillWindow) {
    if (!m_read) {
        m_read = true;
        m_plot->Load(m_record, m_sessionStart, [this](const std::vector<RecordRow>& rows) {
            for (const RecordRow& row : rows) {
                if (!row.absent && row.timeUtc >= m_sessionStart) {
                    m_session.Add(row);
                }
            }
            ShowSession();
        });
    }
    ShowStats();
    if (!isVisible()) {
        m_drill = drillWindow;
        m_framed = false;
        Place(m_placed ? std::optional(pos()) : m_stored,
              m_drill ? m_drill->screen() : this->screen());
        m_placed = true;
    }
    show();
    WatchScreen();
    raise();
    activateWindow();
}

void RecordWindow::RowAdded(const RecordRow& row) {
    PaintAfterDrill();
    ShowStats();
    if (!m_read) {
        return; // the first showing reads it with the rest
    }
    m_plot->RowAdded(row);
    if (!m_plot->Loading() && !row.absent && row.timeUtc >= m_sessionStart) {
        m_session.Add(row);
        ShowSession();
    }
}

void RecordWindow::PaintAfterDrill() {
    if (!isVisible() || !updatesEnabled()) {
        return;
    }
    setUpdatesEnabled(false);
    QCoreApplication::postEvent(this, new QEvent(kPaintAfterDrill), Qt::LowEventPriority - 1);
}

bool RecordWindow::event(QEvent* event) {
    if (event->type() == kPaintAfterDrill) {
        setUpdatesEnabled(true); // repaints what changed meanwhile
        return true;
    }
    return QWidget::event(event);
}

void RecordWindow::SetStatusLine(const QString& text) {
    m_status->setText(text);
    m_status->setVisible(!text.isEmpty());
}

void RecordWindow::SetRange(const drill::WrittenRange& range) {
    m_staff->SetRange(range);
    ShowStats();
}

void RecordWindow::ShowStats() {
    m_staff->update();
    QStringList names;
    std::vector<NoteKey> shown;
    for (const StaffNote& note : m_staff->Notes()) {
        shown.push_back(note.key);
    }
    for (const NoteKey& note : WeakestNotes(m_stats, shown, 3)) {
        names << m_staff
                     ->Notes()[std::size_t(std::find(shown.begin(), shown.end(), note) -
                                           shown.begin())]
                     .name;
    }
    m_weakest->setText(
        names.isEmpty()
            ? Text(IDS_RECORD_WEAKEST_NONE)
            : Text(IDS_RECORD_WEAKEST).arg(names.join(Text(IDS_RECORD_LIST_SEPARATOR))));
}

void RecordWindow::ShowSession() {
    m_sessionLine->setText(m_session.answers == 0
                               ? Text(IDS_RECORD_SESSION_NONE)
                               : Text(IDS_RECORD_SESSION).arg(GroupSummary(m_session)));
}

QMargins RecordWindow::Frame() const {
    const QMargins frame = FrameOf(this);
    return frame.isNull() && m_drill ? FrameOf(m_drill) : frame;
}

void RecordWindow::Place(std::optional<QPoint> from, const QScreen* screen) {
    const QRect drill = m_drill && m_drill->isVisible() ? m_drill->frameGeometry() : QRect();
    const QMargins frame = Frame();
    const QRect available = screen->availableGeometry();
    TakeRoom(available, frame);
    // The size it is placed with, beside the drill window, is its own from now on.
    m_full.reset();
    Take(PlaceRecordWindow(from, size().grownBy(frame), minimumSizeHint().grownBy(frame), drill,
                           available),
         frame);
}

void RecordWindow::Fit() {
    if (!isVisible()) {
        return; // placed when it shows again
    }
    const QMargins frame = Frame();
    const QRect available = screen()->availableGeometry();
    TakeRoom(available, frame);
    const QSize wanted = m_full.value_or(size());
    const QRect kept =
        KeepOnScreen(pos(), wanted.grownBy(frame), minimumSizeHint().grownBy(frame), available);
    m_full = kept.size() != wanted.grownBy(frame) ? std::optional(wanted) : std::nullopt;
    Take(kept, frame);
}

void RecordWindow::TakeRoom(const QRect& available, QMargins frame) {
    // The window asks for no more than the screen has; its content scrolls where it needs more.
    m_scroll->SetRoom(available.size().shrunkBy(frame));
    m_taking = true; // a larger minimum the layout gives it is no size the learner chose
    layout()->activate();
    m_taking = false;
}

void RecordWindow::Take(const QRect& placed, QMargins frame) {
    m_taken = placed.size().shrunkBy(frame);
    m_taking = true;
    if (m_taken != size()) {
        resize(m_taken);
    }
    if (placed.topLeft() != pos()) {
        move(placed.topLeft());
    }
    m_taking = false;
}

void RecordWindow::WatchScreen() {
    QWindow* window = windowHandle();
    if (window == nullptr || window->screen() == m_screen) {
        return;
    }
    // Queued: the window's size and place are taken once the window system's move or change
    // that brought the signal is through.
    if (!m_watching) {
        m_watching = true;
        connect(
            window, &QWindow::screenChanged, this,
            [this] {
                WatchScreen();
                Fit();
            },
            Qt::QueuedConnection);
    }
    disconnect(m_screenArea);
    m_screen = window->screen();
    m_screenArea = connect(
        m_screen, &QScreen::availableGeometryChanged, this, [this] { Fit(); },
        Qt::QueuedConnection);
}

void RecordWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (isVisible() && !m_framed && !FrameOf(this).isNull()) {
        m_framed = true;
        // Where it is, if its real frame lies on its screen clear of the drill window.
        Place(pos(), screen());
    }
}

void RecordWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A size the learner gives the window is the one it keeps.
    if (!m_taking && event->size() != m_taken) {
        m_full.reset();
    }
}

void RecordWindow::Export() {
    if (m_exporting && m_exporting->Running()) {
        return; // one export at a time; its progress dialog is up
    }
    if (std::unique_ptr<CsvExportJob> job = ExportCsv(this, m_record)) {
        m_exporting = std::move(job);
    }
}

void RecordWindow::closeEvent(QCloseEvent* event) {
    SaveGeometry();
    QWidget::closeEvent(event);
}

void RecordWindow::SaveGeometry() {
    CWinApp* app = AfxGetApp();
    app->WriteProfileInt(kPracticeSection, kWindowX, pos().x());
    app->WriteProfileInt(kPracticeSection, kWindowY, pos().y());
    app->WriteProfileInt(kPracticeSection, kWindowWidth, width());
    app->WriteProfileInt(kPracticeSection, kWindowHeight, height());
}

} // namespace practice
