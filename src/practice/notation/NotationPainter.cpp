#include "practice/notation/NotationPainter.h"

#include "framework/afxres.h"
#include "framework/afxstr.h"
#include "res/resource.h"

#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace notation {
namespace {
constexpr const char* kMusicFontPath = "/usr/share/fonts/truetype/noto/NotoMusic-Regular.ttf";
constexpr const char* kMusicFontFamily = "Noto Music";

// The glyphs, Unicode's musical symbols.
const QString kGClef = QString::fromUcs4(U"\U0001D11E");
const QString kFClef = QString::fromUcs4(U"\U0001D122");
const QString kCClef = QString::fromUcs4(U"\U0001D121");
const QString kBrace = QString::fromUcs4(U"\U0001D114");
const QString kSharp = QStringLiteral("\u266F");
const QString kFlat = QStringLiteral("\u266D");
const QString kNatural = QStringLiteral("\u266E");

// Widths across the picture, in staff spaces.
constexpr double kMargin = 0.25;
constexpr double kBraceWidth = 0.8, kBraceGap = 0.3;
constexpr double kClefWidth = 2.7, kClefGap = 0.35;
constexpr double kKeySignWidth = 0.85, kKeyGap = 0.35;
constexpr double kAccidentalWidth = 1.0, kAccidentalGap = 0.2;
constexpr double kNoteWidth = 1.2;
constexpr double kLedgerOverhang = 0.35;
constexpr double kStemLength = 3.5;
// Room above the highest and below the lowest note: half a notehead and a little.
constexpr double kNoteRoom = 0.6;

int StaffSpan(int staffCount) {
    return staffCount == 2 ? 10 : 4; // the grand staff's staves lie two spaces apart
}

double WidthInSpaces(const Picture& picture) {
    const double brace = picture.clef == Clef::Grand ? kBraceWidth + kBraceGap : 0;
    const double keys = picture.keySlots > 0 ? picture.keySlots * kKeySignWidth + kKeyGap : 0;
    return kMargin + brace + kClefWidth + kClefGap + keys + kAccidentalWidth + kAccidentalGap +
           kNoteWidth + 2 * kLedgerOverhang + kMargin;
}

// The ledger room a range needs above the upper staff and below the lower one, in spaces.
std::pair<double, double> LedgerRoom(const Picture& picture) {
    int low = 0;
    while (NaturalKey(low) < picture.range.low) {
        ++low;
    }
    int high = low;
    while (NaturalKey(high + 1) <= picture.range.high) {
        ++high;
    }
    const int count = StaffCount(picture.clef);
    const int top = high - BottomLineStep(ClefOfStaff(picture.clef, 0));
    const int bottom = low - BottomLineStep(ClefOfStaff(picture.clef, count - 1));
    return {std::max(0, top - kTopLine) / 2.0, std::max(0, -bottom) / 2.0};
}

// The glyph's outline scaled to a height and moved so its box starts at (x, top); the width
// follows the glyph unless it would pass maxWidth.
QPainterPath Glyph(const QFont& font, const QString& text, double x, double top, double height,
                   double maxWidth, double width = 0) {
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF box = path.boundingRect();
    if (box.isEmpty()) {
        return {};
    }
    double sy = height / box.height();
    double sx = width > 0 ? width / box.width() : sy;
    if (box.width() * sx > maxWidth) {
        sx = sy = maxWidth / box.width();
    }
    QTransform t;
    t.translate(x, top);
    t.scale(sx, sy);
    t.translate(-box.left(), -box.top());
    return t.map(path);
}

// A horizontal line of the staff's thickness from row y down, on whole pixels so it is sharp.
void Line(QPainter& painter, const Layout& layout, double x1, double x2, int y) {
    painter.fillRect(QRectF(x1, y, x2 - x1, layout.lineWidth), Qt::black);
}
} // namespace

std::optional<QFont> LoadMusicFont(const QString& path) {
    const int id = QFontDatabase::addApplicationFont(path);
    if (id < 0 || QFontDatabase::applicationFontFamilies(id).isEmpty()) {
        return std::nullopt;
    }
    QFont font(QFontDatabase::applicationFontFamilies(id).front());
    font.setPixelSize(100);
    return font;
}

const std::optional<QFont>& MusicFont() {
    static const std::optional<QFont> font = [] {
        std::optional<QFont> loaded = LoadMusicFont(QString::fromLatin1(kMusicFontPath));
        if (!loaded && QFontDatabase::hasFamily(QString::fromLatin1(kMusicFontFamily))) {
            loaded = QFont(QString::fromLatin1(kMusicFontFamily));
            loaded->setPixelSize(100);
        }
        if (!loaded) {
            std::fprintf(stderr,
                         "solvaret: the music font (%s, Debian's fonts-noto-core) is "
                         "missing; notes are drawn without clefs and signs\n",
                         kMusicFontPath);
        }
        return loaded;
    }();
    return font;
}

double Layout::Y(int staff, int position) const {
    return bottomLine[staff] + lineWidth / 2.0 - position * space / 2.0;
}

int Layout::LineRow(int staff, int position) const {
    return bottomLine[staff] - position * space / 2;
}

Layout LayOut(QSize size, const Picture& picture, int textHeight) {
    Layout layout;
    layout.staffCount = StaffCount(picture.clef);
    const auto [above, below] = LedgerRoom(picture);
    const int span = StaffSpan(layout.staffCount);
    const double across = WidthInSpaces(picture);
    const auto margin = [&](double ledgers, int s) {
        return std::max(int(std::ceil((ledgers + kNoteRoom) * s)), textHeight + 2);
    };
    // The widest whole-pixel spacing that fits, so the lines stay sharp.
    int s = 4;
    for (int t = 4; t <= 200; ++t) {
        const int height = margin(above, t) + span * t + margin(below, t);
        if (height > size.height() || across * t > size.width()) {
            break;
        }
        s = t;
    }
    layout.space = s;
    layout.lineWidth = std::max(1, int(std::lround(s / 10.0)));
    const int height = margin(above, s) + span * s + margin(below, s);
    const int top = margin(above, s) + std::max(0, size.height() - height) / 2;
    layout.bottomLine[0] = top + 4 * s;
    layout.bottomLine[1] = top + span * s;

    // Width to spare goes between the key signature and the note, which keeps to the right.
    const double spare = std::max(0.0, size.width() - across * s);
    double x = kMargin * s;
    layout.staffLeft = int(std::lround(x));
    layout.braceX = layout.staffLeft;
    if (picture.clef == Clef::Grand) {
        x += (kBraceWidth + kBraceGap) * s;
        layout.staffLeft = int(std::lround(x));
    }
    layout.clefX = int(std::lround(x + 0.1 * s));
    x += (kClefWidth + kClefGap) * s;
    layout.keyX = int(std::lround(x));
    if (picture.keySlots > 0) {
        x += (picture.keySlots * kKeySignWidth + kKeyGap) * s;
    }
    x += spare;
    layout.accidentalX = int(std::lround(x));
    x += (kAccidentalWidth + kAccidentalGap + kLedgerOverhang + kNoteWidth / 2) * s;
    layout.noteX = int(std::lround(x));
    x += (kNoteWidth / 2 + kLedgerOverhang) * s;
    layout.staffRight = int(std::lround(x));

    // The texts keep left of the note's ledger lines, in the room above and below the staff.
    const int textLeft = int(std::lround(kMargin * s));
    const int textRight = layout.accidentalX;
    layout.label =
        QRect(QPoint(textLeft, size.height() - textHeight), QPoint(textRight, size.height() - 1));
    layout.secondLine = QRect(QPoint(textLeft, 0), QPoint(textRight, textHeight - 1));
    return layout;
}

void Paint(QPainter& painter, const Layout& layout, const Picture& picture,
           const std::optional<QFont>& font) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    const double s = layout.space;

    for (int staff = 0; staff < layout.staffCount; ++staff) {
        for (int line = 0; line < 5; ++line) {
            Line(painter, layout, layout.staffLeft, layout.staffRight,
                 layout.bottomLine[staff] - line * layout.space);
        }
    }
    if (layout.staffCount == 2) {
        // The line at the left that joins the staves, as printed scores have it.
        painter.fillRect(QRectF(layout.staffLeft, layout.TopLine(0), layout.lineWidth,
                                layout.bottomLine[1] - layout.TopLine(0)),
                         Qt::black);
    }

    if (font) {
        if (picture.clef == Clef::Grand) {
            const double top = layout.TopLine(0);
            painter.drawPath(Glyph(*font, kBrace, layout.braceX, top, layout.bottomLine[1] - top,
                                   kBraceWidth * s, kBraceWidth * s));
        }
        for (int staff = 0; staff < layout.staffCount; ++staff) {
            const StaffClef clef = ClefOfStaff(picture.clef, staff);
            const double topLine = layout.TopLine(staff);
            const double maxWidth = kClefWidth * s;
            switch (clef) {
            case StaffClef::Treble:
                painter.drawPath(
                    Glyph(*font, kGClef, layout.clefX, topLine - 1.6 * s, 7.0 * s, maxWidth));
                break;
            case StaffClef::Bass:
                painter.drawPath(
                    Glyph(*font, kFClef, layout.clefX, topLine - 0.05 * s, 3.3 * s, maxWidth));
                break;
            case StaffClef::Alto:
                painter.drawPath(Glyph(*font, kCClef, layout.clefX, topLine, 4.0 * s, maxWidth));
                break;
            case StaffClef::Tenor:
                painter.drawPath(
                    Glyph(*font, kCClef, layout.clefX, topLine - s, 4.0 * s, maxWidth));
                break;
            }
            double x = layout.keyX;
            for (int position : KeySignature(clef, picture.key)) {
                const double y = layout.Y(staff, position);
                painter.drawPath(
                    picture.key > 0
                        ? Glyph(*font, kSharp, x, y - 1.3 * s, 2.6 * s, kKeySignWidth * s)
                        : Glyph(*font, kFlat, x, y - 1.75 * s, 2.3 * s, kKeySignWidth * s));
                x += kKeySignWidth * s;
            }
        }
    }

    if (!picture.showNote) {
        painter.restore();
        return;
    }
    const Placement at = Place(picture.clef, picture.note);
    const double y = layout.Y(at.staff, at.position);
    const double half = kNoteWidth / 2 * s;
    for (int position : LedgerPositions(at.position)) {
        Line(painter, layout, layout.noteX - half - kLedgerOverhang * s,
             layout.noteX + half + kLedgerOverhang * s, layout.LineRow(at.staff, position));
    }

    // The notehead: an ellipse one space high, tilted as printed noteheads are.
    painter.save();
    painter.translate(layout.noteX, y);
    painter.rotate(-20);
    painter.drawEllipse(QPointF(0, 0), 0.58 * s, 0.4 * s);
    painter.restore();
    const double stem = std::max(1.0, 0.12 * s);
    if (StemDown(at.position)) {
        painter.fillRect(QRectF(layout.noteX - half, y, stem, kStemLength * s), Qt::black);
    } else {
        painter.fillRect(
            QRectF(layout.noteX + half - stem, y - kStemLength * s, stem, kStemLength * s),
            Qt::black);
    }

    if (font) {
        const double x = layout.accidentalX;
        const double width = kAccidentalWidth * s;
        switch (SignOf(picture.note, picture.key)) {
        case Sign::None:
            break;
        case Sign::Sharp:
            painter.drawPath(Glyph(*font, kSharp, x, y - 1.3 * s, 2.6 * s, width));
            break;
        case Sign::Flat:
            painter.drawPath(Glyph(*font, kFlat, x, y - 1.75 * s, 2.3 * s, width));
            break;
        case Sign::Natural:
            painter.drawPath(Glyph(*font, kNatural, x, y - 1.3 * s, 2.6 * s, width));
            break;
        }
    }
    painter.restore();
}

} // namespace notation
