#include "practice/notation/StaffNotation.h"

#include "framework/afxgdi.h"
#include "framework/afxstr.h"
#include "framework/afxwin.h"
#include "kbgm/KBGM.h"
#include "practice/notation/NotationDialog.h"
#include "practice/notation/NotationFactory.h"
#include "practice/notation/NotationPainter.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

namespace notation {

std::unique_ptr<drill::CStaffNotation> CreateStaffNotation(CWnd& view) {
    return std::make_unique<StaffNotation>(view);
}
drill::WrittenNote WrittenOf(const Note& note, Clef clef, int key) {
    return {.key = SoundingKey(note),
            .letter = LetterOf(note),
            .note = DrillNumber(note),
            .spelling = Spelling(note),
            .clef = int(clef),
            .keySignature = key};
}

namespace {
Picture PictureOf(const Settings& settings, int key, const Note& note) {
    Picture picture{settings.clef, settings.range, KeySlots(settings), key, note};
    // Without accidentals chosen no note comes with one: no room is kept for it.
    picture.accidentals = settings.accidentals != 0;
    return picture;
}
} // namespace

StaffNotation::StaffNotation(CWnd& view) : m_view(view), m_picker(std::random_device{}()) {}

StaffNotation::~StaffNotation() {
    if (m_loaded) {
        for (std::uint32_t sound : m_sounds) {
            KBGMFree(sound);
        }
    }
}

bool StaffNotation::LoadSettings() {
    const Settings read = ReadSettings();
    const bool changed = !(read == m_settings) || m_row.label[0] == '\0';
    m_settings = read;
    if (!m_settings.on) {
        return false;
    }
    LoadSamples();
    if (changed) {
        PickNote({}); // the note shown belongs to the range chosen now
    }
    return changed;
}

void StaffNotation::LoadSamples() {
    if (m_loaded) {
        return;
    }
    m_loaded = true;
    bool failed = false;
    for (std::size_t i = 0; i < m_sounds.size(); ++i) {
        const std::string path = "Data\\" + SampleStem(kLowestSounding + int(i)) + ".mid";
        failed = KBGMLoadFile(&m_sounds[i], path.c_str()) != 0 || failed;
    }
    if (failed) {
        AfxMessageBox("2", MB_OK); // once for all of them: the drill's own samples say it each
    }
}

void StaffNotation::ShowDialog() {
    CNotationDialog dlg;
    dlg.DoModal();
}

drill::WrittenNote StaffNotation::Written() const {
    return WrittenOf(m_note, m_settings.clef, m_picker.Key());
}

drill::WrittenRange StaffNotation::Range() const {
    drill::WrittenRange range;
    range.clef = int(m_settings.clef);
    if (!m_settings.on) {
        return range;
    }
    for (int staff = 0; staff < StaffCount(m_settings.clef); ++staff) {
        range.staffBottoms.push_back(BottomLineStep(ClefOfStaff(m_settings.clef, staff)));
    }
    for (const Note& note : SpellingsOfRange(m_settings.range, m_settings.accidentals,
                                             m_settings.key, m_settings.randomKey)) {
        const Placement place = Place(m_settings.clef, note);
        drill::RangeNote shown;
        shown.step = Step(note);
        shown.alter = note.alter;
        shown.spelling = Spelling(note);
        shown.label = Label(note);
        for (int position : LedgerPositions(place.position)) {
            shown.ledgers.push_back(range.staffBottoms[place.staff] + position);
        }
        range.notes.push_back(std::move(shown));
    }
    return range;
}

void StaffNotation::PickNote(const drill::WrittenWeight& weight) {
    NoteWeight noteWeight;
    if (weight) {
        // The key is chosen before the note: the notes weighed are written in it.
        noteWeight = [&](const Note& note) {
            return weight(WrittenOf(note, m_settings.clef, m_picker.Key()));
        };
    }
    Show(m_picker.Next(m_settings.range, m_settings.accidentals, m_settings.key,
                       m_settings.randomKey, noteWeight));
}

void StaffNotation::Show(const Note& note) {
    m_note = note;
    const std::string label = Label(note);
    std::snprintf(m_row.label, sizeof m_row.label, "%s", label.c_str());
    std::snprintf(m_row.file, sizeof m_row.file, "%s", SampleStem(SoundingKey(note)).c_str());
    const int index = SoundingKey(note) - kLowestSounding;
    m_row.sound = index >= 0 && index < int(m_sounds.size()) ? m_sounds[index] : 0;
}

void StaffNotation::Draw(CDC*, bool note) {
    QImage* surface = m_view.GetPaintSurface();
    if (surface == nullptr || surface->isNull()) {
        return;
    }
    // The view's own size: its surface may be larger (it is kept when the window shrinks).
    const QWidget* widget = m_view.GetWidget();
    if (widget == nullptr) {
        return;
    }
    const QSize size = widget->size();
    Picture picture = PictureOf(m_settings, m_picker.Key(), m_note);
    picture.showNote = note;
    m_layout = LayOut(size, picture, QFontMetrics(afx::DrawTextFont()).height());
    QPainter painter(surface);
    Paint(painter, m_layout, picture, MusicFont());
}

namespace {
// The narrowest a text is drawn to fit its box, as a stretch of its font (100: its own width).
constexpr int kLeastStretch = 80;

// A line of text at the top left of its box on white, in the drill's font; one wider than the
// box (a hint beside a note with its accidental) is drawn narrower to be read whole.
void DrawFitted(QImage& surface, const QRect& box, const char* text) {
    if (text == nullptr || text[0] == '\0') {
        return;
    }
    const QString line = afx::FromCp932(text);
    QFont font = afx::DrawTextFont();
    const int width = QFontMetrics(font).horizontalAdvance(line);
    if (width > box.width()) {
        font.setStretch(std::max(kLeastStretch, box.width() * 100 / width));
    }
    const QFontMetrics metrics(font);
    QPainter painter(&surface);
    painter.setClipRect(box);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.fillRect(QRect(box.topLeft(), QSize(metrics.horizontalAdvance(line), metrics.height())),
                     Qt::white);
    painter.drawText(QPoint(box.left(), box.top() + metrics.ascent()), line);
}
} // namespace

void StaffNotation::DrawLabel(CDC*, const char* label, const char* secondLine) {
    QImage* surface = m_view.GetPaintSurface();
    if (surface == nullptr || surface->isNull()) {
        return;
    }
    DrawFitted(*surface, m_layout.label, label);
    DrawFitted(*surface, m_layout.secondLine, secondLine);
}

} // namespace notation
