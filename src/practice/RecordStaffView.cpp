#include "practice/RecordStaffView.h"

#include "practice/PracticeCommon.h"
#include "practice/core/NoteNames.h"
#include "res/resource.h"

#include <QFontInfo>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>

namespace practice {

// Where the legend's pieces go, in one row: title, "0%", the bar, "100%", the grey swatch and its
// text.
struct LegendLayout {
    QRect title, low, bar, high, never, neverText;
};

namespace {
constexpr int kStep = 6; // pixels per diatonic step
constexpr int kSpace = 2 * kStep;
constexpr int kTop = 14;       // y of note number 0
constexpr int kClefs = 46;     // the clefs' column, left of the first note
constexpr int kRight = 8;      // margin right of the last note
constexpr int kMinColumn = 12; // narrowest column per note
constexpr int kMaxColumn = 40;
constexpr char32_t kTrebleClef = U'\U0001D11E';
constexpr char32_t kBassClef = U'\U0001D122';

int YOf(int note) {
    return kTop + kStep * note;
}

// The octave and letter ("5A") and the syllable ("ラ") of a note's name.
QString TopLine(int note) {
    return NoteName(note).left(2);
}
QString Syllable(int note) {
    return NoteName(note).mid(3);
}

QString Percent(double share) {
    return QString::number(qRound(share * 100.0));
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
    : QWidget(parent), m_stats(stats) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    setPalette(palette);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

int RecordStaffView::Column() const {
    return std::clamp((width() - kClefs - kRight) / kNoteCount, kMinColumn, kMaxColumn);
}

int RecordStaffView::NameWidth() const {
    int widest = 0;
    for (int note = 1; note <= kNoteCount; ++note) {
        widest = std::max({widest, fontMetrics().horizontalAdvance(TopLine(note)),
                           fontMetrics().horizontalAdvance(Syllable(note))});
    }
    return widest;
}

bool RecordStaffView::NamesFit() const {
    return Column() >= NameWidth() + 2;
}

QPoint RecordStaffView::NoteheadCentre(int note) const {
    return {kClefs + Column() * (note - 1) + Column() / 2, YOf(note)};
}

QRect RecordStaffView::NameRect(int note) const {
    const int line = fontMetrics().height();
    return QRect(kClefs + Column() * (note - 1), YOf(kNoteCount) + 12, Column(), 2 * line);
}

QRect RecordStaffView::TimeRect(int note) const {
    const QRect name = NameRect(note);
    return QRect(name.left(), name.bottom() + 1, name.width(), fontMetrics().height());
}

int RecordStaffView::NoteAt(const QPoint& pos) const {
    if (pos.x() < kClefs || pos.y() < 0 || pos.y() > TimeRect(1).bottom()) {
        return 0;
    }
    const int note = (pos.x() - kClefs) / Column() + 1;
    return note <= kNoteCount ? note : 0;
}

QString RecordStaffView::NoteTip(int note) const {
    QString tip = NoteName(note);
    const std::optional<double> share = m_stats.RightShare(note);
    if (!share) {
        return tip + u'\n' + Text(IDS_RECORD_NEVER_SHOWN);
    }
    tip += u'\n' + Text(IDS_RECORD_NOTE_SHARE).arg(m_stats.Shown(note)).arg(Percent(*share));
    if (const std::optional<double> median = m_stats.MedianMs(note)) {
        tip += u'\n' + Text(IDS_RECORD_NOTE_MEDIAN).arg(*median / 1000.0, 0, 'f', 1);
    }
    return tip;
}

QSize RecordStaffView::sizeHint() const {
    const int column = std::clamp(NameWidth() + 8, 24, kMaxColumn);
    return {kClefs + kNoteCount * column + kRight, TimeRect(1).bottom() + 6};
}

QSize RecordStaffView::minimumSizeHint() const {
    return {kClefs + kNoteCount * kMinColumn + kRight, TimeRect(1).bottom() + 6};
}

void RecordStaffView::DrawStaff(QPainter& painter) const {
    const int right = kClefs + Column() * kNoteCount;
    painter.setPen(Qt::black);
    for (int line = 5; line <= 25; line += 2) {
        if (line != 15) {
            painter.drawLine(4, YOf(line), right, YOf(line));
        }
    }
    painter.drawLine(4, YOf(5), 4, YOf(25)); // the grand staff's left bar
    const int ledger = std::min(9, Column() / 2);
    for (int note = 1; note <= kNoteCount; ++note) {
        const int x = NoteheadCentre(note).x();
        for (int line : {1, 3, 15, 27, 29}) {
            const bool above = line < 5 && note <= line;
            const bool below = line > 25 && note >= line;
            if (above || below || (line == 15 && note == 15)) {
                painter.drawLine(x - ledger, YOf(line), x + ledger, YOf(line));
            }
        }
    }
}

void RecordStaffView::DrawClefs(QPainter& painter) const {
    // The G clef's curl round the G line, its tail below the staff; the F
    // clef from the top line down to the third space, its dots round F.
    DrawGlyph(painter, kTrebleClef, 9, YOf(5) - 1.6 * kSpace, YOf(13) + 1.5 * kSpace);
    DrawGlyph(painter, kBassClef, 8, YOf(17) - 1, YOf(23) + 3);
}

void RecordStaffView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    DrawStaff(painter);
    painter.setRenderHint(QPainter::Antialiasing, true);
    DrawClefs(painter);
    const bool names = NamesFit();
    for (int note = 1; note <= kNoteCount; ++note) {
        const QColor colour = ShareColour(m_stats.RightShare(note));
        painter.setBrush(colour);
        painter.setPen(colour.darker(150));
        painter.drawEllipse(NoteheadCentre(note), std::min(6, (Column() - 2) / 2), 5);
        painter.setPen(Qt::black);
        if (names) {
            painter.drawText(NameRect(note), Qt::AlignHCenter | Qt::AlignTop,
                             TopLine(note) + u'\n' + Syllable(note));
        }
        if (const std::optional<double> median = m_stats.MedianMs(note)) {
            const QString time = QString::number(*median / 1000.0, 'f', 1);
            if (fontMetrics().horizontalAdvance(time) <= Column()) {
                painter.drawText(TimeRect(note), Qt::AlignCenter, time);
            }
        }
    }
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
