#include "practice/AnswerMode.h"

#include "drill/NoteTable.h"
#include "drill/SolvaretView.h"
#include "framework/afxwin.h"
#include "kbgm/KBGM.h"
#include "practice/MidiInput.h"
#include "practice/NoteNames.h"
#include "practice/PracticeCommon.h"
#include "practice/PracticeSettings.h"
#include "practice/RecordWindow.h"
#include "res/resource.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>
#include <random>

namespace practice {
namespace {
// A right answer brings the next note this much later instead of a full interval.
constexpr UINT kNextAfterRight = 1000;
// With no pause set, the answer waits the interval less this, but at least kShortestWait.
constexpr qint64 kWaitShorterThanInterval = 500;
constexpr qint64 kShortestWait = 1000;

// The letter of a key press that answers: c d e f g a b without Ctrl, Alt or Meta.
char LetterOfKey(const QKeyEvent& key) {
    if (key.isAutoRepeat() ||
        (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        return 0;
    }
    switch (key.key()) {
    case Qt::Key_C:
        return 'C';
    case Qt::Key_D:
        return 'D';
    case Qt::Key_E:
        return 'E';
    case Qt::Key_F:
        return 'F';
    case Qt::Key_G:
        return 'G';
    case Qt::Key_A:
        return 'A';
    case Qt::Key_B:
        return 'B';
    default:
        return 0;
    }
}
} // namespace

std::unique_ptr<CPractice> CreatePractice(CSolvaretView& view) {
    return std::make_unique<AnswerMode>(view);
}

AnswerMode::AnswerMode(CSolvaretView& view) : m_view(view), m_picker(std::random_device{}()) {
    CWinApp* app = AfxGetApp();
    m_bOn = app->GetProfileInt(kPracticeSection, kAnswerMode, 0) != 0;
    m_bWeakNotes = app->GetProfileInt(kPracticeSection, kWeakNotes, 0) != 0;
    m_wait.setSingleShot(true);
    connect(&m_wait, &QTimer::timeout, this, [this] {
        if (m_first == std::nullopt) {
            m_second = Text(IDS_PRACTICE_NONE);
        }
        Resolve(true);
    });
    qApp->installEventFilter(this);
    UpdateMenuCheck();
    if (m_bOn) {
        StartInputs();
    }
}

AnswerMode::~AnswerMode() {
    qApp->removeEventFilter(this);
    if (m_state == State::Waiting) {
        Resolve(false); // the note was shown: its row, with no answer
    }
}

void AnswerMode::StartInputs() {
    OpenRecord();
    if (!m_midi) {
        m_midi = std::make_unique<MidiInput>([this](int key, qint64 atMs) {
            Answer(AnswerInput{.midi = true, .key = key, .letter = 0, .atMs = atMs});
        });
    }
}

void AnswerMode::OpenRecord() {
    if (m_recordTried) {
        return;
    }
    m_recordTried = true;
    // Each kind of problem once, shown once the answer in progress is through.
    m_record.SetProblemHandler([](const QString& text) { afx::MessageBox(text, MB_OK); });
    if (!m_record.Open(Record::DefaultPath())) {
        return;
    }
    for (const RecordRow& row : m_record.All()) {
        m_stats.Add(row.note, ShowingOf(row));
    }
}

int AnswerMode::PickNote(int count) {
    if (!m_bOn || !m_bWeakNotes) {
        return 0;
    }
    return m_picker.PickWeighted(m_stats, count);
}

void AnswerMode::NoteShown(int note, int count) {
    if (!m_bOn) {
        return;
    }
    if (m_state == State::Waiting) {
        Resolve(false); // the tick came first
    }
    KBGMStop(); // the sound of the note before ends with it
    m_state = State::Waiting;
    m_note = note;
    m_count = count;
    m_shownUtc = QDateTime::currentDateTimeUtc();
    m_shownMs = SteadyMs();
    m_first.reset();
    m_firstMs = -1;
    m_firstRight = false;
    m_second.clear();
    const qint64 wait =
        m_view.m_nSinterval != 0
            ? qint64(m_view.m_nSinterval)
            : std::max(qint64(m_view.m_nInterval) - kWaitShorterThanInterval, kShortestWait);
    m_wait.start(int(std::min<qint64>(wait, 0x7FFFFFFF)));
}

void AnswerMode::Answer(const AnswerInput& input) {
    if (!m_bOn || m_state != State::Waiting) {
        return;
    }
    const qint64 at = input.atMs < 0 ? SteadyMs() : input.atMs;
    const qint64 taken = std::max<qint64>(at - m_shownMs, 0);
    const bool right =
        input.midi ? input.key == KeyOfNote(m_note) : input.letter == LetterOfNote(m_note);
    if (!m_first) {
        m_first = input;
        m_firstMs = taken;
        m_firstRight = right;
    }
    if (right) {
        m_second = Text(IDS_PRACTICE_RIGHT).arg(QString::number(double(taken) / 1000.0, 'f', 2));
        Resolve(true);
        m_view.SetTimer(NOTE_TIMER_ID, kNextAfterRight, nullptr);
        return;
    }
    const std::string name = input.midi ? NameOfKey(input.key) : SyllableOfLetter(input.letter);
    m_second = Text(IDS_PRACTICE_WRONG).arg(afx::FromCp932(name));
    m_view.InvalidateRect(nullptr, TRUE);
}

void AnswerMode::Resolve(bool present) {
    m_wait.stop();
    m_state = State::Done;
    WriteRow(); // on disk before the label is drawn
    if (!present) {
        return;
    }
    m_view.PlayNoteSound(g_noteTable[m_note - 1]);
    m_view.InvalidateRect(nullptr, TRUE);
}

void AnswerMode::WriteRow() {
    RecordRow row;
    row.timeUtc = m_shownUtc;
    row.note = m_note;
    row.range = m_count;
    if (m_first) {
        row.input = m_first->midi ? QStringLiteral("midi") : QStringLiteral("letter");
        row.answer = m_first->midi ? QString::fromStdString(KeyText(m_first->key))
                                   : QString(QChar(m_first->letter));
        row.right = m_firstRight;
        row.ms = int(std::min<qint64>(m_firstMs, 0x7FFFFFFF));
    } else {
        row.input = QStringLiteral("none");
    }
    m_stats.Add(row.note, ShowingOf(row));
    m_record.Add(row); // a busy or full record keeps the row and writes it later
    if (m_window) {
        m_window->RowAdded(row);
    }
}

void AnswerMode::Draw(CDC* pDC) {
    const NoteEntry& row = g_noteTable[m_view.m_nNote - 1];
    std::string text;
    if (m_view.m_bWordOn && m_state != State::Waiting) {
        text = row.label;
    }
    if (!m_second.isEmpty()) {
        text += "\n" + afx::ToCp932(m_second);
    }
    if (text.empty()) {
        return;
    }
    CSolvaretView::DrawLabel(pDC, text.c_str());
}

void AnswerMode::ToggleMode() {
    if (m_state == State::Waiting) {
        Resolve(false);
    }
    m_state = State::Idle;
    m_second.clear();
    m_bOn = !m_bOn;
    AfxGetApp()->WriteProfileInt(kPracticeSection, kAnswerMode, m_bOn ? 1 : 0);
    if (m_bOn) {
        StartInputs();
    } else {
        m_midi.reset(); // the keyboards' ports are closed while the mode is off
    }
    UpdateMenuCheck();
    m_view.InvalidateRect(nullptr, TRUE);
}

void AnswerMode::SetWeakNotes(bool on) {
    m_bWeakNotes = on;
    AfxGetApp()->WriteProfileInt(kPracticeSection, kWeakNotes, on ? 1 : 0);
}

void AnswerMode::ShowRecordWindow() {
    OpenRecord();
    if (!m_window) {
        m_window = std::make_unique<RecordWindow>(
            m_record, m_stats, [this](bool on) { SetWeakNotes(on); }, m_startedUtc);
    }
    QWidget* drill = m_view.GetWidget();
    m_window->ShowAndRaise(drill != nullptr ? drill->window() : nullptr);
}

void AnswerMode::UpdateMenuCheck() {
    QWidget* widget = m_view.GetWidget();
    if (widget == nullptr) {
        return;
    }
    for (QAction* action : widget->window()->findChildren<QAction*>()) {
        if (action->data().isValid() && action->data().toUInt() == ID_PRACTICE_MODE) {
            action->setCheckable(true);
            action->setChecked(m_bOn);
        }
    }
}

bool AnswerMode::eventFilter(QObject* watched, QEvent* event) {
    if (!m_bOn || event->type() != QEvent::KeyPress || !watched->isWidgetType()) {
        return false;
    }
    QWidget* viewWidget = m_view.GetWidget();
    if (viewWidget == nullptr || static_cast<QWidget*>(watched)->window() != viewWidget->window()) {
        return false;
    }
    const char letter = LetterOfKey(*static_cast<QKeyEvent*>(event));
    if (letter == 0) {
        return false;
    }
    Answer(AnswerInput{.midi = false, .key = 0, .letter = letter, .atMs = -1});
    return true;
}

} // namespace practice
