#include "practice/RecordWindow.h"

#include "framework/afxwin.h"
#include "practice/AnswerMode.h"
#include "practice/CsvExport.h"
#include "practice/PracticeCommon.h"
#include "practice/PracticeSettings.h"
#include "res/resource.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTimeAxis>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <map>

namespace practice {
namespace {
constexpr int kColumn = 22; // pixels per note on the record's staff
constexpr int kLeft = 16;   // the first note's column
constexpr int kStep = 6;    // pixels per diatonic step
constexpr int kTop = 8;     // y of note number 0
constexpr int kDays = 90;   // days the plot covers

int YOf(int note) {
    return kTop + kStep * note;
}

// The 29 notes side by side on the grand staff, coloured by their record.
class StaffWidget : public QWidget {
public:
    explicit StaffWidget(QWidget* parent) : QWidget(parent) {
        setMinimumSize(kLeft * 2 + kColumn * kNoteCount, YOf(kNoteCount) + 40);
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, Qt::white);
        setPalette(palette);
    }
    void SetStats(const NoteStats& stats) {
        m_stats = stats;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(Qt::black);
        const int right = kLeft + kColumn * kNoteCount;
        // Staff lines: note numbers 5..13 and 17..25, odd.
        for (int line = 5; line <= 25; line += 2) {
            if (line != 15) {
                painter.drawLine(kLeft - 8, YOf(line), right, YOf(line));
            }
        }
        QFont small = font();
        small.setPixelSize(9);
        painter.setFont(small);
        for (int note = 1; note <= kNoteCount; ++note) {
            const int x = NoteheadCentre(note).x();
            // Ledger lines between the note and the staff.
            for (int line : {1, 3, 15, 27, 29}) {
                const bool above = line < 5 && note <= line;
                const bool below = line > 25 && note >= line;
                if (above || below || (line == 15 && note == 15)) {
                    painter.drawLine(x - 8, YOf(line), x + 8, YOf(line));
                }
            }
            const QColor colour = ShareColour(m_stats.RightShare(note));
            painter.setBrush(colour);
            painter.setPen(colour.darker(150));
            painter.drawEllipse(NoteheadCentre(note), 6, 5);
            painter.setPen(Qt::black);
            const std::optional<double> median = m_stats.MedianMs(note);
            const QString time = median ? QString::number(*median / 1000.0, 'f', 1) : QString();
            painter.drawText(QRect(x - kColumn / 2, YOf(kNoteCount) + 12, kColumn, 14),
                             Qt::AlignCenter, time);
        }
    }

private:
    NoteStats m_stats;
};

// The daily share of right first answers and the daily median time.
QChartView* MakeChart(QWidget* parent) {
    auto* chart = new QChart;
    chart->legend()->setAlignment(Qt::AlignBottom);
    auto* view = new QChartView(chart, parent);
    view->setMinimumHeight(220);
    return view;
}

void FillChart(QChartView* view, const std::vector<RecordRow>& rows) {
    QChart* chart = view->chart();
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    const QDate today = QDate::currentDate();
    std::map<QDate, std::pair<int, int>> answers; // day -> (right, shown)
    std::map<QDate, std::vector<int>> times;
    for (const RecordRow& row : rows) {
        const QDate day = row.timeUtc.toLocalTime().date();
        if (day.daysTo(today) >= kDays) {
            continue;
        }
        auto& [right, shown] = answers[day];
        right += row.right ? 1 : 0;
        ++shown;
        if (row.ms >= 0) {
            times[day].push_back(row.ms);
        }
    }
    auto* share = new QLineSeries;
    share->setName(Text(IDS_RECORD_SHARE));
    auto* median = new QLineSeries;
    median->setName(Text(IDS_RECORD_MEDIAN));
    for (const auto& [day, counts] : answers) {
        const qreal x = qreal(day.startOfDay().toMSecsSinceEpoch());
        share->append(x, 100.0 * counts.first / counts.second);
        if (const std::optional<double> m = Median(times[day])) {
            median->append(x, *m / 1000.0);
        }
    }
    chart->addSeries(share);
    chart->addSeries(median);
    auto* days = new QDateTimeAxis;
    days->setFormat(QStringLiteral("M/d"));
    days->setRange(today.addDays(1 - kDays).startOfDay(), today.addDays(1).startOfDay());
    auto* percent = new QValueAxis;
    percent->setRange(0, 100);
    percent->setLabelFormat(QStringLiteral("%d"));
    auto* seconds = new QValueAxis;
    seconds->setLabelFormat(QStringLiteral("%.1f"));
    chart->addAxis(days, Qt::AlignBottom);
    chart->addAxis(percent, Qt::AlignLeft);
    chart->addAxis(seconds, Qt::AlignRight);
    share->attachAxis(days);
    share->attachAxis(percent);
    median->attachAxis(days);
    median->attachAxis(seconds);
    double longest = 1.0;
    for (const QPointF& p : median->points()) {
        longest = std::max(longest, p.y());
    }
    seconds->setRange(0, std::ceil(longest));
    share->setPointsVisible(true); // a day alone is a point, not a line
    median->setPointsVisible(true);
}

} // namespace

QPoint NoteheadCentre(int note) {
    return {kLeft + kColumn * (note - 1) + kColumn / 2, YOf(note)};
}

QColor ShareColour(std::optional<double> share) {
    if (!share) {
        return QColor(160, 160, 160);
    }
    const double s = std::clamp(*share, 0.0, 1.0);
    return QColor::fromHsvF(float(s / 3.0), 0.9f, 0.85f); // hue 0 (red) .. 120 (green)
}

RecordWindow::RecordWindow(AnswerMode& practice) : QWidget(nullptr), m_practice(practice) {
    setWindowTitle(Text(IDS_RECORD_TITLE));
    auto* layout = new QVBoxLayout(this);
    m_staff = new StaffWidget(this);
    layout->addWidget(m_staff);
    m_chart = MakeChart(this);
    layout->addWidget(m_chart, 1);
    auto* row = new QHBoxLayout;
    m_weak = new QCheckBox(Text(IDS_RECORD_WEAK_NOTES), this);
    m_weak->setChecked(practice.WeakNotesOn());
    connect(m_weak, &QCheckBox::toggled, this, [this](bool on) { m_practice.SetWeakNotes(on); });
    m_export = new QPushButton(Text(IDS_RECORD_EXPORT), this);
    connect(m_export, &QPushButton::clicked, this, &RecordWindow::Export);
    row->addWidget(m_weak);
    row->addStretch(1);
    row->addWidget(m_export);
    layout->addLayout(row);

    CWinApp* app = AfxGetApp();
    const int width = int(app->GetProfileInt(kPracticeSection, kWindowWidth, 0));
    const int height = int(app->GetProfileInt(kPracticeSection, kWindowHeight, 0));
    resize(width > 0 && height > 0 ? QSize(width, height) : QSize(700, 480));
    const UINT none = 0x80000000u;
    const UINT x = app->GetProfileInt(kPracticeSection, kWindowX, int(none));
    const UINT y = app->GetProfileInt(kPracticeSection, kWindowY, int(none));
    if (x != none && y != none) {
        move(int(x), int(y));
    }
}

RecordWindow::~RecordWindow() {
    if (isVisible()) {
        SaveGeometry();
    }
}

void RecordWindow::ShowAndRaise() {
    Refresh();
    show();
    raise();
    activateWindow();
}

void RecordWindow::Refresh() {
    const std::vector<RecordRow> rows = m_practice.GetRecord().All();
    NoteStats stats;
    for (const RecordRow& row : rows) {
        stats.Add(row.note, ShowingOf(row));
    }
    static_cast<StaffWidget*>(m_staff)->SetStats(stats);
    FillChart(static_cast<QChartView*>(m_chart), rows);
}

void RecordWindow::Export() {
    ExportCsv(this, m_practice.GetRecord());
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
