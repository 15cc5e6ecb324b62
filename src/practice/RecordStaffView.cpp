#include "practice/RecordStaffView.h"

#include "framework/afxstr.h"
#include "practice/PracticeCommon.h"
#include "practice/core/NoteNames.h"
#include "res/resource.h"

#include <QFontInfo>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <limits>

namespace practice {

// Where the legend's pieces go, in one row: title, "0%", the bar, "100%", the grey swatch and its
// text.
struct LegendLayout {
    QRect title, low, bar, high, never, neverText;
};

namespace {
constexpr int kStep = 6; // pixels per diatonic step
constexpr int kSpace = 2 * kStep;
constexpr int kTop = 14;       // y of one step above the highest note
constexpr int kClefs = 46;     // the clefs' column, left of the first note
constexpr int kRight = 8;      // margin right of the last note
constexpr int kMinColumn = 12; // narrowest column per note
constexpr int kMaxColumn = 40;
// Standard notation's narrowest column: a notehead and the sign before it.
constexpr int kMinSignColumn = 20;
constexpr char32_t kTrebleClef = U'\U0001D11E';
constexpr char32_t kAltoClef = U'\U0001D121';
constexpr char32_t kBassClef = U'\U0001D122';
// The drill's own staves: the bottom lines of treble (E4) and bass (G2), by step.
constexpr int kDrillTreble = 30;
constexpr int kDrillBass = 18;
// Note 1 (6C) is step 42, each number one step lower.
constexpr int kDrillTop = 43;

// The octave and letter ("5A", "4F♯") and the syllable ("ラ", "ファ♯") of a name.
QString TopLine(const QString& name) {
    return name.section(QChar(0x3000), 0, 0);
}
QString Syllable(const QString& name) {
    return name.section(QChar(0x3000), 1);
}

QString Percent(double share) {
    return QString::number(qRound(share * 100.0));
}

// The drill's 29 notes: ledger lines above the treble staff (A5, C6), middle C's, and below
// the bass staff (C2, E2... as its lines at steps 16 and 14).
std::vector<StaffNote> DrillStaffNotes() {
    std::vector<StaffNote> notes;
    for (int note = 1; note <= kNoteCount; ++note) {
        StaffNote shown;
        shown.key = NoteKey(note);
        shown.step = kDrillTop - note;
        shown.name = NoteName(note);
        for (int line : {1, 3, 15, 27, 29}) {
            const bool above = line < 5 && note <= line;
            const bool below = line > 25 && note >= line;
            if (above || below || (line == 15 && note == 15)) {
                shown.ledgers.push_back(kDrillTop - line);
            }
        }
        notes.push_back(std::move(shown));
    }
    return notes;
}

// A clef glyph of the music font, scaled to fill the staff's height from top
// to bottom with its left edge at x. Without the font, no clef rather than
// another font's box for a missing glyph.
void DrawGlyph(QPainter& painter, char32_t glyph, qreal x, qreal top, qreal bottom) {
    QFont music(QStringLiteral("Noto Music"));
    music.setPixelSize(100);
    if (QFontInfo(music).family() != music.family()) {
        return;
    }
    QPainterPath path;
    path.addText(0, 0, music, QString::fromUcs4(&glyph, 1));
    const QRectF box = path.boundingRect();
    if (box.isEmpty()) {
        return;
    }
    const qreal scale = (bottom - top) / box.height();
    QTransform place;
    place.translate(x, top);
    place.scale(scale, scale);
    place.translate(-box.left(), -box.top());
    painter.fillPath(place.map(path), Qt::black);
}

constexpr int kWidestBar = 121;
constexpr int kNarrowestBar = 41;

LegendLayout LayOutLegend(const QFontMetrics& metrics, int bar) {
    const int h = metrics.height();
    const auto text = [&](int x, const QString& s) {
        return QRect(x, 2, metrics.horizontalAdvance(s) + 1, h);
    };
    LegendLayout l;
    l.title = text(0, Text(IDS_RECORD_LEGEND));
    l.low = text(l.title.right() + 10, Text(IDS_RECORD_PERCENT).arg(0));
    l.bar = QRect(l.low.right() + 5, 2 + (h - 10) / 2, bar, 10);
    l.high = text(l.bar.right() + 5, Text(IDS_RECORD_PERCENT).arg(100));
    l.never = QRect(l.high.right() + 16, 2 + (h - 10) / 2, 12, 10);
    l.neverText = text(l.never.right() + 5, Text(IDS_RECORD_NEVER_SHOWN));
    return l;
}
} // namespace

QColor ShareColour(std::optional<double> share) {
    if (!share) {
        return QColor(160, 160, 160);
    }
    const double s = std::clamp(*share, 0.0, 1.0);
    return QColor::fromHsvF(float(s / 3.0), 0.9f, 0.85f); // hue 0 (red) .. 120 (green)
}

QString NoteName(int note) {
    return QString::fromStdString(NameOfKey(KeyOfNote(note)));
}

RecordStaffView::RecordStaffView(const NoteStats& stats, QWidget* parent)
    : QWidget(parent), m_stats(stats), m_bottoms{kDrillTreble, kDrillBass},
      m_notes(DrillStaffNotes()), m_top(kDrillTop), m_low(kDrillTop - kNoteCount) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    setPalette(palette);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_scroll = new QScrollBar(Qt::Horizontal, this);
    m_scroll->hide();
    connect(m_scroll, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
}

void RecordStaffView::SetRange(const drill::WrittenRange& range) {
    if (range.notes.empty()) {
        m_notation = false;
        m_clef = 0;
        m_bottoms = {kDrillTreble, kDrillBass};
        m_notes = DrillStaffNotes();
        m_top = kDrillTop;
        m_low = kDrillTop - kNoteCount;
    } else {
        m_notation = true;
        m_clef = range.clef;
        m_bottoms = range.staffBottoms;
        m_notes.clear();
        m_top = std::numeric_limits<int>::min();
        m_low = std::numeric_limits<int>::max();
        for (const int bottom : m_bottoms) {
            m_top = std::max(m_top, bottom + 8 + 1);
            m_low = std::min(m_low, bottom);
        }
        for (const drill::RangeNote& note : range.notes) {
            m_notes.push_back({NoteKey(range.clef, note.spelling), note.step, note.alter,
                               note.ledgers, afx::FromCp932(note.label)});
            m_top = std::max(m_top, note.step + 1);
            m_low = std::min(m_low, note.step);
        }
    }
    m_scroll->setValue(0);
    UpdateScroll();
    updateGeometry();
    update();
}

int RecordStaffView::YOf(int step) const {
    return kTop + kStep * (m_top - step);
}

int RecordStaffView::Left() const {
    return kClefs - (m_scroll->isHidden() ? 0 : m_scroll->value());
}

int RecordStaffView::Bottom() const {
    return TimeRect(1).bottom() + 6;
}

int RecordStaffView::Column() const {
    const int narrowest = Notation() ? kMinSignColumn : kMinColumn;
    return std::clamp((width() - kClefs - kRight) / std::max(Count(), 1), narrowest, kMaxColumn);
}

int RecordStaffView::NameWidth() const {
    int widest = 0;
    for (const StaffNote& note : m_notes) {
        widest = std::max({widest, fontMetrics().horizontalAdvance(TopLine(note.name)),
                           fontMetrics().horizontalAdvance(Syllable(note.name))});
    }
    return widest;
}

bool RecordStaffView::NamesFit() const {
    return Column() >= NameWidth() + 2;
}

QPoint RecordStaffView::NoteheadCentre(int note) const {
    const int x = Left() + Column() * (note - 1) + Column() / 2;
    // Standard notation's heads sit right of the middle, the sign before them.
    return {Notation() ? x + 3 : x, YOf(m_notes[std::size_t(note - 1)].step)};
}

QRect RecordStaffView::NameRect(int note) const {
    const int line = fontMetrics().height();
    return QRect(Left() + Column() * (note - 1), YOf(m_low) + 12, Column(), 2 * line);
}

QRect RecordStaffView::TimeRect(int note) const {
    const QRect name = NameRect(note);
    return QRect(name.left(), name.bottom() + 1, name.width(), fontMetrics().height());
}

int RecordStaffView::NoteAt(const QPoint& pos) const {
    if (pos.x() < kClefs || pos.y() < 0 || pos.y() > TimeRect(1).bottom()) {
        return 0;
    }
    const int note = (pos.x() - Left()) / Column() + 1;
    return note <= Count() ? note : 0;
}

QString RecordStaffView::NoteTip(int note) const {
    const StaffNote& shown = m_notes[std::size_t(note - 1)];
    QString tip = shown.name;
    const std::optional<double> share = m_stats.RightShare(shown.key);
    if (!share) {
        return tip + u'\n' + Text(IDS_RECORD_NEVER_SHOWN);
    }
    tip += u'\n' + Text(IDS_RECORD_NOTE_SHARE).arg(m_stats.Shown(shown.key)).arg(Percent(*share));
    if (const std::optional<double> median = m_stats.MedianMs(shown.key)) {
        tip += u'\n' + Text(IDS_RECORD_NOTE_MEDIAN).arg(*median / 1000.0, 0, 'f', 1);
    }
    return tip;
}

QSize RecordStaffView::sizeHint() const {
    const int column = std::clamp(NameWidth() + 8, 24, kMaxColumn);
    return {kClefs + Count() * column + kRight, minimumSizeHint().height()};
}

QSize RecordStaffView::minimumSizeHint() const {
    // Standard notation keeps the drill's narrowest width: a wider range scrolls.
    const int scroll = Notation() ? m_scroll->sizeHint().height() : 0;
    return {kClefs + kNoteCount * kMinColumn + kRight, Bottom() + scroll};
}

void RecordStaffView::UpdateScroll() {
    const int content = kClefs + Column() * Count() + kRight;
    const bool scrolls = Notation() && content > width();
    m_scroll->setVisible(scrolls);
    if (scrolls) {
        const int height = m_scroll->sizeHint().height();
        m_scroll->setGeometry(kClefs, this->height() - height, width() - kClefs, height);
        m_scroll->setRange(0, content - width());
        m_scroll->setPageStep(width() - kClefs);
        m_scroll->setSingleStep(Column());
    }
}

void RecordStaffView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    UpdateScroll();
}

void RecordStaffView::DrawStaff(QPainter& painter) const {
    const int right = std::min(Left() + Column() * Count(), width());
    painter.setPen(Qt::black);
    for (const int bottom : m_bottoms) {
        for (int line = bottom; line <= bottom + 8; line += 2) {
            painter.drawLine(4, YOf(line), right, YOf(line));
        }
    }
    const auto [lowest, highest] = std::minmax_element(m_bottoms.begin(), m_bottoms.end());
    painter.drawLine(4, YOf(*highest + 8), 4, YOf(*lowest)); // the staff's left bar
    painter.save();
    painter.setClipRect(QRect(kClefs, 0, width() - kClefs, height()));
    const int ledger = std::min(9, Column() / 2);
    for (int note = 1; note <= Count(); ++note) {
        const int x = NoteheadCentre(note).x();
        for (const int line : m_notes[std::size_t(note - 1)].ledgers) {
            painter.drawLine(x - ledger, YOf(line), x + ledger, YOf(line));
        }
    }
    painter.restore();
}

void RecordStaffView::DrawClefs(QPainter& painter) const {
    for (std::size_t staff = 0; staff < m_bottoms.size(); ++staff) {
        const int bottom = m_bottoms[staff];
        const int clef = m_clef == 0 ? (staff == 0 ? 1 : 2) : m_clef;
        if (clef == 1) {
            // The G clef's curl round the G line, its tail below the staff.
            DrawGlyph(painter, kTrebleClef, 9, YOf(bottom + 8) - 1.6 * kSpace,
                      YOf(bottom) + 1.5 * kSpace);
        } else if (clef == 2) {
            // The F clef from the top line down to the third space, its dots round F.
            DrawGlyph(painter, kBassClef, 8, YOf(bottom + 8) - 1, YOf(bottom + 2) + 3);
        } else {
            // The C clef's middle on its C line: the middle line (alto) or the fourth (tenor).
            const int c = bottom + (clef == 3 ? 4 : 6);
            DrawGlyph(painter, kAltoClef, 8, YOf(c + 4) - 1, YOf(c - 4) + 1);
        }
    }
}

void RecordStaffView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    DrawStaff(painter);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const bool names = NamesFit();
    painter.save();
    painter.setClipRect(QRect(kClefs, 0, width() - kClefs, height()));
    QFont sign = font();
    sign.setPixelSize(20);
    for (int note = 1; note <= Count(); ++note) {
        const StaffNote& shown = m_notes[std::size_t(note - 1)];
        const QColor colour = ShareColour(m_stats.RightShare(shown.key));
        const int radius = std::min(6, (Column() - 2) / 2);
        const QPoint centre = NoteheadCentre(note);
        painter.setBrush(colour);
        painter.setPen(colour.darker(150));
        painter.drawEllipse(centre, Notation() ? std::min(radius, 5) : radius, 5);
        painter.setPen(Qt::black);
        if (shown.alter != 0) {
            painter.setFont(sign);
            const QString text = QString(QChar(shown.alter > 0 ? 0x266F : 0x266D));
            painter.drawText(QRect(centre.x() - 5 - 11, centre.y() - kSpace, 10, 2 * kSpace),
                             Qt::AlignRight | Qt::AlignVCenter, text);
            painter.setFont(font());
        }
        if (names) {
            painter.drawText(NameRect(note), Qt::AlignHCenter | Qt::AlignTop,
                             TopLine(shown.name) + u'\n' + Syllable(shown.name));
        }
        if (const std::optional<double> median = m_stats.MedianMs(shown.key)) {
            const QString time = QString::number(*median / 1000.0, 'f', 1);
            if (fontMetrics().horizontalAdvance(time) <= Column()) {
                painter.drawText(TimeRect(note), Qt::AlignCenter, time);
            }
        }
    }
    painter.restore();
    DrawClefs(painter);
    painter.drawText(QRect(4, TimeRect(1).top(), kClefs - 8, TimeRect(1).height()),
                     Qt::AlignLeft | Qt::AlignVCenter, Text(IDS_RECORD_SECONDS));
}

bool RecordStaffView::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) {
        return QWidget::event(event);
    }
    auto* help = static_cast<QHelpEvent*>(event);
    if (const int note = NoteAt(help->pos())) {
        QToolTip::showText(help->globalPos(), NoteTip(note), this);
    } else {
        QToolTip::hideText();
        event->ignore();
    }
    return true;
}

ShareLegend::ShareLegend(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

LegendLayout ShareLegend::Layout() const {
    const int others = LayOutLegend(fontMetrics(), 0).neverText.right() + 4;
    return LayOutLegend(fontMetrics(), std::clamp(width() - others, kNarrowestBar, kWidestBar));
}

QRect ShareLegend::BarRect() const {
    return Layout().bar;
}

QRect ShareLegend::NeverRect() const {
    return Layout().never;
}

QSize ShareLegend::sizeHint() const {
    return {LayOutLegend(fontMetrics(), kWidestBar).neverText.right() + 4,
            fontMetrics().height() + 4};
}

QSize ShareLegend::minimumSizeHint() const {
    return {LayOutLegend(fontMetrics(), kNarrowestBar).neverText.right() + 4,
            fontMetrics().height() + 4};
}

void ShareLegend::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const LegendLayout l = Layout();
    const Qt::Alignment middle = Qt::AlignLeft | Qt::AlignVCenter;
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(l.title, middle, Text(IDS_RECORD_LEGEND));
    painter.drawText(l.low, middle, Text(IDS_RECORD_PERCENT).arg(0));
    painter.drawText(l.high, middle, Text(IDS_RECORD_PERCENT).arg(100));
    painter.drawText(l.neverText, middle, Text(IDS_RECORD_NEVER_SHOWN));
    for (int x = 0; x < l.bar.width(); ++x) {
        painter.fillRect(l.bar.left() + x, l.bar.top(), 1, l.bar.height(),
                         ShareColour(double(x) / double(l.bar.width() - 1)));
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QColor grey = ShareColour(std::nullopt);
    painter.setBrush(grey);
    painter.setPen(grey.darker(150));
    painter.drawEllipse(l.never);
}

} // namespace practice
