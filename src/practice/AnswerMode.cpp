#include "practice/AnswerMode.h"

#include "framework/afxwin.h"
#include "practice/AnswerModeFactory.h"
#include "practice/ListenBox.h"
#include "practice/MidiInput.h"
#include "practice/PracticeCommon.h"
#include "practice/PracticeSettings.h"
#include "practice/RecordWindow.h"
#include "practice/core/NoteNames.h"
#include "res/resource.h"

#include <QDateTime>

#include <random>

namespace practice {

std::unique_ptr<drill::CPractice> CreateAnswerMode(drill::CPracticeHost& host) {
    return std::make_unique<AnswerMode>(host);
}

AnswerMode::AnswerMode(drill::CPracticeHost& host)
    : m_host(host), m_letters(m_clock, [this](const Answer& answer) { Take(answer); }),
      m_picker(std::random_device{}()) {
    CWinApp* app = AfxGetApp();
    m_bOn = app->GetProfileInt(kPracticeSection, kAnswerMode, 0) != 0;
    m_bWeakNotes = app->GetProfileInt(kPracticeSection, kWeakNotes, 0) != 0;
    m_bListen = m_bOn && app->GetProfileInt(kPracticeSection, kListen, 0) != 0;
    m_wait.setSingleShot(true);
    connect(&m_wait, &QTimer::timeout, this, [this] {
        if (const auto resolution = m_session.TimeUp()) {
            Resolved(*resolution);
        }
    });
    UpdateMenuCheck();
    if (m_bOn) {
        StartInputs();
    }
}

AnswerMode::~AnswerMode() {
    if (const auto resolution = m_session.Stop()) {
        Resolved(*resolution); // the note was shown: its row, with no answer
    }
}

void AnswerMode::StartInputs() {
    OpenRecord();
    if (!m_midi) {
        m_midi = std::make_unique<MidiInput>(
            [this](int key, qint64 atMs) { Take(Answer::Key(key, atMs)); });
    }
    if (m_bListen) {
        m_listening.Open();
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
    AddToStats(m_stats, m_record.All());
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
    const std::int64_t wait = AnswerSession::WaitMs(m_host.Interval(), m_host.Pause());
    if (const auto before = m_session.Show(note, count, wait)) {
        Resolved(*before);
    }
    m_host.StopSound(); // the sound of the note before ends with it
    m_listening.SoundCut(m_clock.NowMs());
    m_wait.start(int(wait));
}

void AnswerMode::KeyDown(UINT nChar, UINT, UINT nFlags) {
    if (m_bOn) {
        m_letters.KeyDown(nChar, nFlags);
    }
}

void AnswerMode::Take(const Answer& answer) {
    if (!m_bOn) {
        return;
    }
    const Reaction reaction = m_session.Take(answer);
    if (reaction.resolution) {
        Resolved(*reaction.resolution);
    } else if (reaction.kind == Reaction::Kind::Wrong) {
        m_host.Redraw();
    }
}

void AnswerMode::Resolved(const Resolution& resolution) {
    m_wait.stop();
    WriteRow(resolution.row); // on disk before the label is drawn
    if (!resolution.present) {
        return;
    }
    m_listening.NoteSounds(m_clock.NowMs()); // the program's own note is no answer
    m_host.PlayNote(resolution.row.note);
    m_host.Redraw();
    if (resolution.nextNoteMs) {
        m_host.StartTick(*resolution.nextNoteMs);
    }
}

void AnswerMode::WriteRow(const ShownNote& shown) {
    RecordRow row;
    row.timeUtc = QDateTime::fromMSecsSinceEpoch(shown.shownAtWallMs, Qt::UTC);
    row.note = shown.note;
    row.range = shown.range;
    if (shown.first) {
        const InputKind input = shown.first->input;
        row.input = input == InputKind::Midi  ? QStringLiteral("midi")
                    : input == InputKind::Mic ? QStringLiteral("mic")
                                              : QStringLiteral("letter");
        row.answer = input != InputKind::Letter ? QString::fromStdString(KeyText(shown.first->key))
                                                : QString(QChar(shown.first->letter));
        row.right = shown.right;
        row.ms = shown.ms;
    } else {
        row.input = QStringLiteral("none");
    }
    m_stats.Add(row.note, ShowingOf(row));
    m_record.Add(row); // a busy or full record keeps the row and writes it later
    if (m_window) {
        m_window->RowAdded(row);
    }
}

QString AnswerMode::SecondLine() const {
    const Line& line = m_session.CurrentLine();
    switch (line.kind) {
    case Line::Kind::Right:
        return Text(IDS_PRACTICE_RIGHT).arg(QString::number(double(line.ms) / 1000.0, 'f', 2));
    case Line::Kind::Wrong:
        return Text(IDS_PRACTICE_WRONG)
            .arg(QString::fromStdString(line.answer.input != InputKind::Letter
                                            ? NameOfKey(line.answer.key)
                                            : SyllableOfLetter(line.answer.letter)));
    case Line::Kind::None:
        return Text(IDS_PRACTICE_NONE);
    case Line::Kind::Empty:
        break;
    }
    // While a note waits, the learner sees that the microphone listens.
    if (m_session.Waiting() && m_listening.Hears()) {
        return Text(IDS_LISTEN_HINT);
    }
    return {};
}

drill::AnswerLines AnswerMode::Lines() const {
    const QString second = SecondLine();
    return {.label = !m_session.Waiting(),
            .second = second.isEmpty() ? std::string() : afx::ToCp932(second)};
}

void AnswerMode::ToggleMode() {
    if (const auto resolution = m_session.Stop()) {
        Resolved(*resolution);
    }
    m_bOn = !m_bOn;
    if (!AfxGetApp()->WriteProfileInt(kPracticeSection, kAnswerMode, m_bOn ? 1 : 0)) {
        // The mode changes all the same; only the next start will not know.
        TellOnce(Text(IDS_PRACTICE_MODE_UNSAVED), m_saveFailureTold);
    }
    if (m_bOn) {
        StartInputs();
    } else {
        m_midi.reset(); // the keyboards' ports are closed while the mode is off
        SetListen(false);
    }
    UpdateMenuCheck();
    m_host.Redraw();
}

void AnswerMode::ToggleListen() {
    if (!m_bListen && !m_bOn) {
        SetListen(true);
        ToggleMode(); // opens the microphone with the other inputs
        return;
    }
    SetListen(!m_bListen);
    UpdateMenuCheck();
    m_host.Redraw();
}

void AnswerMode::SetListen(bool on) {
    if (on != m_bListen) {
        m_bListen = on;
        AfxGetApp()->WriteProfileInt(kPracticeSection, kListen, on ? 1 : 0);
    }
    if (on && m_bOn) {
        m_listening.Open();
    } else if (!on) {
        m_listening.Close();
    }
}

void AnswerMode::ListenChanged() {
    if (m_window) {
        m_window->SetStatusLine(m_listening.StatusText());
    }
    m_host.Redraw(); // the hint comes and goes with the microphone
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
        m_window->Listen()->OnSourceChanged([this] { m_listening.Reopen(); });
    }
    m_window->SetStatusLine(m_listening.StatusText());
    QWidget* drill = m_host.Window().GetWidget();
    m_window->ShowAndRaise(drill != nullptr ? drill->window() : nullptr);
}

void AnswerMode::UpdateMenuCheck() {
    CWnd* frame = m_host.Window().GetParent();
    if (CMenu* menu = frame != nullptr ? frame->GetMenu() : nullptr) {
        menu->CheckMenuItem(ID_PRACTICE_MODE, MF_BYCOMMAND | (m_bOn ? MF_CHECKED : MF_UNCHECKED));
        menu->CheckMenuItem(ID_PRACTICE_LISTEN,
                            MF_BYCOMMAND | (m_bListen ? MF_CHECKED : MF_UNCHECKED));
    }
}

void AnswerMode::TellOnce(const QString& text, bool& told) {
    if (told) {
        return;
    }
    told = true;
    // Shown once the answer in progress is through: the drill goes on behind the box.
    QTimer::singleShot(0, this, [text] { afx::MessageBox(text, MB_OK); });
}

} // namespace practice
