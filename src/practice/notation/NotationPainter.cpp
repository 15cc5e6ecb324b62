#include "practice/notation/NotationPainter.h"

#include "framework/afxres.h"
#include "framework/afxstr.h"
#include "res/resource.h"

#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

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
constexpr double kMargin = 0.2;
constexpr double kBraceWidth = 0.7, kBraceGap = 0.25;
// The clef's column: the clef starts a little right of the staff's left end.
constexpr double kClefLead = 0.1, kClefWidth = 2.4, kClefGap = 0.3;
// Key signature signs and the note's accidental: as wide as each other, the signs of a key
// one advance apart so that neighbours, which overlap in height, never touch.
constexpr double kSignWidth = 0.7, kKeyAdvance = 0.9, kKeyGap = 0.3;
constexpr double kAccidentalGap = 0.25;
constexpr double kNoteWidth = 1.2;
constexpr double kLedgerOverhang = 0.35;
constexpr double kStemLength = 3.5;
// The notehead: an ellipse of these half axes, tilted as printed noteheads are.
constexpr double kHeadRx = 0.58, kHeadRy = 0.4, kHeadTilt = 20;
// The spacing kept at the window's default size for every clef and key: where the accidental
// of a range's outermost note does not fit too, its tip reaches past the window's edge rather
// than the staff getting smaller than this.
constexpr int kLeastSpace = 10;
// How far antialiasing may shade pixels beyond a glyph's exact outline, in pixels: kept clear
// of the texts and inside the window.
constexpr double kBleed = 0.5;

// A glyph's height and where it lies, in spaces: a sign above and below the centre of its line
// or space (a flat's bowl sits low in it); a clef from its top above the staff's top line.
struct SignShape {
    double above, below;
};
constexpr SignShape kSharpShape{1.2, 1.2}, kNaturalShape{1.2, 1.2}, kFlatShape{1.65, 0.6};
struct ClefShape {
    double top, height;
};
ClefShape ClefShapeOf(StaffClef clef) {
    switch (clef) {
    case StaffClef::Treble:
        return {1.35, 6.6}; // its curl round the G line
    case StaffClef::Bass:
        return {0.05, 3.3}; // its dots either side of the F line
    case StaffClef::Alto:
        return {0.0, 4.0}; // centred on the middle line
    case StaffClef::Tenor:
        return {1.0, 4.0}; // centred on the fourth line
    }
    return {0.0, 4.0};
}

int LineWidth(int s) {
    return std::max(1, int(std::lround(s / 10.0)));
}

int StaffSpan(int staffCount) {
    return staffCount == 2 ? 10 : 4; // the grand staff's staves lie two spaces apart
}

double WidthInSpaces(const Picture& picture) {
    const double brace = picture.clef == Clef::Grand ? kBraceWidth + kBraceGap : 0;
    const double keys = picture.keySlots > 0 ? picture.keySlots * kKeyAdvance + kKeyGap : 0;
    return kMargin + brace + kClefLead + kClefWidth + kClefGap + keys + kSignWidth +
           kAccidentalGap + kLedgerOverhang + kNoteWidth + kLedgerOverhang + kMargin;
}

// How far ink reaches beyond the outer staff lines, in pixels: above the top edge of the
// upper staff's top line, below the top edge of the lower staff's bottom line.
struct Reach {
    double above = 0, below = 0;
    void Take(const Reach& other) {
        above = std::max(above, other.above);
        below = std::max(below, other.below);
    }
};

// The reach of something from `up` spaces above to `down` spaces below a position's centre,
// and `bleed` pixels more.
Reach ReachAt(const Picture& picture, int staff, int position, double up, double down, int s,
              int lineWidth, double bleed) {
    Reach reach;
    const double centre = lineWidth / 2.0; // the centre of a line below its top edge
    if (staff == 0) {
        reach.above = (position - kTopLine) * s / 2.0 - centre + up * s + bleed;
    }
    if (staff == StaffCount(picture.clef) - 1) {
        reach.below = centre - position * s / 2.0 + down * s + bleed;
    }
    return reach;
}

// The clefs, brace and key signature: the front of the picture, where the texts go above and
// below. The key signature is taken at its most signs, sharps and flats, so that the staff
// keeps its place when a random key changes.
Reach FrontReach(const Picture& picture, int s, int lineWidth) {
    Reach reach{0, double(lineWidth)};
    const int count = StaffCount(picture.clef);
    for (int staff = 0; staff < count; ++staff) {
        const StaffClef clef = ClefOfStaff(picture.clef, staff);
        const ClefShape shape = ClefShapeOf(clef);
        if (staff == 0) {
            reach.above = std::max(reach.above, shape.top * s + kBleed);
        }
        if (staff == count - 1) {
            reach.below = std::max(reach.below, (shape.height - shape.top - 4) * s + kBleed);
        }
        for (const int key : {picture.keySlots, -picture.keySlots}) {
            const SignShape sign = key > 0 ? kSharpShape : kFlatShape;
            for (int position : KeySignature(clef, key)) {
                reach.Take(ReachAt(picture, staff, position, sign.above, sign.below, s, lineWidth,
                                   kBleed));
            }
        }
    }
    return reach;
}

// The notes of the range: each notehead and its stem, and with `signs` the accidental any of
// them may come with.
Reach NoteReach(const Picture& picture, int s, int lineWidth, bool signs) {
    const double tilt = kHeadTilt * std::numbers::pi / 180;
    const double head = std::hypot(kHeadRx * std::sin(tilt), kHeadRy * std::cos(tilt));
    const double stem = kStemLength;
    Reach reach;
    for (int step = 0; NaturalKey(step) <= picture.range.high; ++step) {
        if (NaturalKey(step) < picture.range.low) {
            continue;
        }
        const Placement at = Place(picture.clef, NoteAt(step, 0));
        const bool down = StemDown(at.position);
        reach.Take(ReachAt(picture, at.staff, at.position, down ? head : stem, down ? stem : head,
                           s, lineWidth, 0));
        if (signs) {
            reach.Take(ReachAt(picture, at.staff, at.position,
                               std::max({kSharpShape.above, kFlatShape.above, kNaturalShape.above}),
                               std::max({kSharpShape.below, kFlatShape.below, kNaturalShape.below}),
                               s, lineWidth, kBleed));
        }
    }
    return reach;
}

// The top row of the upper staff's top line at spacing s, or none if the picture does not fit
// the height: every note with (or, withSigns false, without) its accidental, and the front's
// ink between the two lines of text.
std::optional<int> TopRow(const Picture& picture, int height, int s, int textHeight,
                          bool withSigns) {
    const int lineWidth = LineWidth(s);
    const Reach front = FrontReach(picture, s, lineWidth);
    const Reach notes = NoteReach(picture, s, lineWidth, withSigns && picture.accidentals);
    const int span = StaffSpan(StaffCount(picture.clef)) * s;
    const int lowest = int(std::ceil(std::max(notes.above, textHeight + front.above)));
    const int highest =
        int(std::floor(height - std::max(notes.below, textHeight + front.below))) - span;
    if (lowest > highest) {
        return std::nullopt;
    }
    // Everything centred, accidentals and all, as far as the rest allows.
    const Reach all = NoteReach(picture, s, lineWidth, picture.accidentals);
    const double above = std::max(all.above, textHeight + front.above);
    const double below = std::max(all.below, textHeight + front.below);
    const int centred = int(std::lround((height - span - below + above) / 2));
    return std::clamp(centred, lowest, highest);
}

// The spacing from the widest that fit with every accidental in the window and with the notes
// alone: the first, unless that would take it below kLeastSpace where the second need not.
int Spacing(int withSigns, int withoutSigns) {
    if (withSigns < kLeastSpace && withoutSigns >= kLeastSpace) {
        return kLeastSpace;
    }
    return withSigns > 0 ? withSigns : std::max(4, withoutSigns);
}

// The glyph's outline scaled to a height and moved so its box starts at (x, top); the width
// follows the glyph, narrowed (never the height lowered) where it would pass maxWidth.
QPainterPath Glyph(const QFont& font, const QString& text, double x, double top, double height,
                   double maxWidth) {
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF box = path.boundingRect();
    if (box.isEmpty()) {
        return {};
    }
    const double sy = height / box.height();
    const double sx = std::min(sy, maxWidth / box.width());
    QTransform t;
    t.translate(x, top);
    t.scale(sx, sy);
    t.translate(-box.left(), -box.top());
    return t.map(path);
}

// A sign (sharp, flat, natural) centred on the height y, its ink filling a box from x on,
// whole pixels wide so that antialiasing leaves the column beside it blank. Outlined with a
// thin pen: narrowed, the glyphs' stems would be grey at 1x.
void DrawSign(QPainter& painter, const QFont& font, Sign sign, double x, double y, double s) {
    const QString& glyph = sign == Sign::Sharp ? kSharp : sign == Sign::Flat ? kFlat : kNatural;
    const SignShape shape = sign == Sign::Sharp  ? kSharpShape
                            : sign == Sign::Flat ? kFlatShape
                                                 : kNaturalShape;
    const double pen = std::max(0.5, 0.05 * s);
    const double inset = kBleed + pen / 2; // across: antialiasing keeps to the box's columns
    const QPainterPath path =
        Glyph(font, glyph, x + inset, y - shape.above * s + pen / 2,
              (shape.above + shape.below) * s - pen, std::floor(kSignWidth * s) - 2 * inset);
    painter.save();
    painter.setPen(QPen(Qt::black, pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    painter.restore();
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
    const int span = StaffSpan(layout.staffCount);
    const double across = WidthInSpaces(picture);
    // The widest whole-pixel spacings that fit, so the lines stay sharp.
    int withSigns = 0, withoutSigns = 0;
    for (int t = 4; t <= 200 && across * t <= size.width(); ++t) {
        if (!TopRow(picture, size.height(), t, textHeight, false)) {
            break;
        }
        withoutSigns = t;
        if (TopRow(picture, size.height(), t, textHeight, true)) {
            withSigns = t;
        }
    }
    const int s = Spacing(withSigns, withoutSigns);
    layout.space = s;
    layout.lineWidth = LineWidth(s);
    // A window too small for it all keeps the upper texts and the top of the staff.
    const int top =
        TopRow(picture, size.height(), s, textHeight, s == withSigns)
            .value_or(int(std::ceil(textHeight + FrontReach(picture, s, layout.lineWidth).above)));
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
    layout.clefX = int(std::lround(x + kClefLead * s));
    x += (kClefLead + kClefWidth + kClefGap) * s;
    layout.keyX = int(std::lround(x));
    if (picture.keySlots > 0) {
        x += (picture.keySlots * kKeyAdvance + kKeyGap) * s;
    }
    x += spare;
    layout.accidentalX = int(std::lround(x));
    x += (kSignWidth + kAccidentalGap + kLedgerOverhang + kNoteWidth / 2) * s;
    layout.noteX = int(std::lround(x));
    x += (kNoteWidth / 2 + kLedgerOverhang) * s;
    layout.staffRight = int(std::lround(x));

    // The texts keep left of the note's accidental, the label below the front's ink and the
    // answer's line above it.
    const int textLeft = int(std::lround(kMargin * s));
    const int textRight = layout.accidentalX - 1;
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
                                   kBraceWidth * s));
        }
        for (int staff = 0; staff < layout.staffCount; ++staff) {
            const StaffClef clef = ClefOfStaff(picture.clef, staff);
            const ClefShape shape = ClefShapeOf(clef);
            const QString& glyph = clef == StaffClef::Treble ? kGClef
                                   : clef == StaffClef::Bass ? kFClef
                                                             : kCClef;
            painter.drawPath(Glyph(*font, glyph, layout.clefX,
                                   layout.TopLine(staff) - shape.top * s, shape.height * s,
                                   kClefWidth * s));
            const std::vector<int> signs = KeySignature(clef, picture.key);
            for (int i = 0; i < int(signs.size()); ++i) {
                // On whole pixels, so that the column between two signs stays blank.
                const int x = layout.keyX + int(std::lround(i * kKeyAdvance * s));
                DrawSign(painter, *font, picture.key > 0 ? Sign::Sharp : Sign::Flat, x,
                         layout.Y(staff, signs[i]), s);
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

    // The notehead: an ellipse about one space high, tilted as printed noteheads are.
    painter.save();
    painter.translate(layout.noteX, y);
    painter.rotate(-kHeadTilt);
    painter.drawEllipse(QPointF(0, 0), kHeadRx * s, kHeadRy * s);
    painter.restore();
    const double stem = std::max(1.0, 0.12 * s);
    if (StemDown(at.position)) {
        painter.fillRect(QRectF(layout.noteX - half, y, stem, kStemLength * s), Qt::black);
    } else {
        painter.fillRect(
            QRectF(layout.noteX + half - stem, y - kStemLength * s, stem, kStemLength * s),
            Qt::black);
    }

    const Sign sign = SignOf(picture.note, picture.key);
    if (font && sign != Sign::None) {
        DrawSign(painter, *font, sign, layout.accidentalX, y, s);
    }
    painter.restore();
}

} // namespace notation
