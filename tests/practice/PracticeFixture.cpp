#include "PracticeFixture.h"

#include "LabelInk.h"

#include "practice/AnswerModeFactory.h"
#include "practice/PracticeCommon.h"
#include "practice/PracticeSettings.h"
#include "res/Resources.h"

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

} // namespace practice_test
