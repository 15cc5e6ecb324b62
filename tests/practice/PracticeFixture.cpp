#include "PracticeFixture.h"

#include "LabelInk.h"

#include "framework/afxgdi.h"
#include "practice/AnswerModeFactory.h"
#include "practice/PracticeCommon.h"
#include "practice/PracticeSettings.h"
#include "res/Resources.h"

#include <QFontMetrics>
#include <QtTest/QTest>

namespace practice_test {

void PracticeFixture::SetUp() {
    qputenv("XDG_DATA_HOME", m_data.path().toLocal8Bit());
    afx::SetResources(&SolvaretResources()); // the string table's texts, as the program has them
    DrillFixture::SetUp();
}

void PracticeFixture::StorePractice(const char* key, UINT value) {
    ASSERT_TRUE(app.WriteProfileInt(kPracticeSection, key, int(value)));
}

void PracticeFixture::Activate() {
    DrillFixture::Activate();
    AttachAnswerMode();
}

void PracticeFixture::AttachAnswerMode() {
    view->SetPractice(practice::CreateAnswerMode(*view));
}

void PracticeFixture::ActivateWith(UINT interval, UINT pause) {
    Store("SoundOn", 1);
    Store("WordOn", 1);
    Store("Interval", interval);
    Store("Sinterval", pause);
    Store("UpNoteOnly", 0);
    Activate();
}

practice::AnswerMode* PracticeFixture::Mode() const {
    return dynamic_cast<practice::AnswerMode*>(view->m_pPractice.get());
}

void PracticeFixture::Tick() {
    view->OnTimer(NOTE_TIMER_ID);
    view->UpdateWindow();
}

void PracticeFixture::TypeLetter(char letter) {
    QTest::keyClick(view->GetWidget(), Qt::Key(Qt::Key_A + (letter - 'A')));
}

void PracticeFixture::PlayKey(int key) {
    Mode()->Take(practice::Answer::Key(key, practice::SteadyMs()));
}

std::vector<practice::RecordRow> PracticeFixture::RowsOnDisk() const {
    practice::Record record;
    if (!record.Open(RecordPath())) {
        return {};
    }
    return record.All();
}

bool PracticeFixture::LabelAreaDrawn() const {
    return !pixels::LabelInk(Surface()).empty();
}

namespace {
// Whether the label rectangle's ink reaches into text line `line` (0: the label's own).
bool LineDrawn(const QImage& surface, int line) {
    const int height = QFontMetrics(afx::DrawTextFont()).height();
    const int top = pixels::kLabelTop + line * height;
    const int d = int(surface.devicePixelRatio());
    for (const pixels::Pixel& p : pixels::LabelInk(surface)) {
        if (p.second / d >= top && p.second / d < top + height) {
            return true;
        }
    }
    return false;
}
} // namespace

bool PracticeFixture::LabelLineDrawn() const {
    return LineDrawn(Surface(), 0);
}

bool PracticeFixture::SecondLineDrawn() const {
    return LineDrawn(Surface(), 1);
}

bool PracticeFixture::NoteDrawn() const {
    const QImage surface = Surface();
    const int d = int(surface.devicePixelRatio());
    // The middle of the notehead, left of its stem, off the staff's lines.
    return surface.pixel(45 * d, (4 * view->m_nNote + 2) * d) == qRgb(0, 0, 0);
}

void PracticeFixture::ClickView() {
    QTest::mouseClick(view->GetWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(70, 60));
}

void PracticeFixture::TypeSpace() {
    QTest::keyClick(view->GetWidget(), Qt::Key_Space);
}

bool PracticeFixture::NoteWaits(int timeoutMs) {
    return testing_support::PumpUntil([&] { return Mode()->Waiting(); }, timeoutMs);
}

} // namespace practice_test
