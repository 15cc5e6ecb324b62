#include "practice/AnswerMode.h"

#include "framework/afxwin.h"
#include "practice/AnswerModeFactory.h"
#include "practice/AnswerSettings.h"
#include "practice/ListenBox.h"
#include "practice/MidiInput.h"
#include "practice/PracticeCommon.h"
#include "practice/PracticeSettings.h"
#include "practice/RecordWindow.h"
#include "practice/core/NoteNames.h"
#include "res/resource.h"

#include <QApplication>
#include <QDateTime>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <random>

namespace practice {
namespace {
// How often answer mode looks whether a dialog of the program has opened; a
// dialog that takes the focus is seen at once.
constexpr int kAwayCheckMs = 200;
// The ALSA sequencer's loopback port is there on most systems: it is no keyboard.
constexpr const char* kMidiThrough = "Midi Through";

bool DialogOpen() {
    return QApplication::activeModalWidget() != nullptr;
}
} // namespace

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
    ReadSettings();
    m_wait.setSingleShot(true);
    connect(&m_wait, &QTimer::timeout, this, [this] {
        CheckAway(); // a note that waited behind a dialog is absent, not timed out
        if (m_session.Waiting()) {
            Apply(m_session.TimeUp());
            if (m_session.Paused()) {
                m_host.StopTick();
            }
            m_host.Redraw();
        }
    });
    m_awayCheck.setInterval(kAwayCheckMs);
    connect(&m_awayCheck, &QTimer::timeout, this, &AnswerMode::CheckAway);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &AnswerMode::CheckAway);
    UpdateMenuCheck();
    if (m_bOn) {
        StartInputs();
        Begin();
    }
}

AnswerMode::~AnswerMode() {
    // A note shown and rows kept back: their rows, as they stand.
    Apply(m_session.Stop());
}

void AnswerMode::StartInputs() {
    OpenRecord();
    if (!m_midi) {
        m_midi = std::make_unique<MidiInput>(
            [this](int key, qint64 atMs) { Take(Answer::Key(key, atMs)); });
        m_midi->SetStatusHandler(
            [this](const MidiInput::Status& status) { MidiStatusChanged(status); });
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
    AddToStats(m_stats, m_record.Recent());
}

void AnswerMode::Begin() {
    m_awayCheck.start();
    m_host.StartTick(0); // the first note comes at once, and waits for its answer
    m_host.Redraw();
}

void AnswerMode::ReadSettings() {
    const AnswerSettings settings = ReadAnswerSettings();
    m_session.SetPace(settings.pace);
    m_keys = settings.keys;
    m_letters.SetKeys(settings.keys);
}

bool AnswerMode::WantsNote() {
    CheckAway();
    const auto state = m_session.CurrentState();
    return state == AnswerSession::State::Ready || state == AnswerSession::State::Answered;
}

int AnswerMode::PickNote(int count) {
    if (!m_bOn || !m_bWeakNotes) {
        return 0;
    }
    return m_picker.PickWeighted(m_stats, count);
}

drill::WrittenWeight AnswerMode::WrittenWeights() const {
    if (!m_bOn || !m_bWeakNotes) {
        return {};
    }
    return [this](const drill::WrittenNote& written) {
        return m_stats.Weight(NoteKey(written.clef, written.spelling));
    };
}

void AnswerMode::RangeChosen(const drill::WrittenRange& range) {
    if (range == m_range) {
        return; // the view's other settings changed: the window keeps its scroll
    }
    m_range = range;
    if (m_window) {
        m_window->SetRange(m_range);
    }
}

void AnswerMode::NoteShown(int note, int count) {
    Shown(note, count, std::nullopt);
}

void AnswerMode::WrittenShown(const drill::WrittenNote& written) {
    // Counted among the drill's 29 notes when it is one of them (note 0 otherwise).
    Shown(
        written.note, 29,
        Written{written.key, written.letter, written.spelling, written.clef, written.keySignature});
}

void AnswerMode::Shown(int note, int count, std::optional<Written> written) {
    if (!m_bOn) {
        return;
    }
    m_listening.Expect(written ? written->key : KeyOfNote(note));
    Apply(m_session.Show(note, count, std::move(written)));
    m_host.StopSound(); // the sound of the note before ends with it
    m_listening.SoundCut(m_clock.NowMs());
    const std::int64_t wait = m_session.WaitLengthMs();
    if (wait > 0) {
        m_wait.start(int(std::min<std::int64_t>(wait, std::numeric_limits<int>::max())));
    } else {
        m_wait.stop(); // no limit: the note waits until it is answered
    }
}

void AnswerMode::KeyDown(UINT nChar, UINT, UINT nFlags) {
    if (!m_bOn) {
        return;
    }
    if (m_session.Paused()) {
        const bool space = nChar == UINT(VK_SPACE) && (nFlags & KF_REPEAT) == 0;
        if (space || LetterOfKeyDown(nChar, nFlags, m_keys) != 0) {
            Resume();
        }
        return;
    }
    m_letters.KeyDown(nChar, nFlags);
}

void AnswerMode::Click() {
    if (m_bOn && m_session.Paused()) {
        Resume();
    }
}

void AnswerMode::Take(const Answer& answer) {
    if (!m_bOn) {
        return;
    }
    CheckAway();
    if (m_session.Paused()) {
        Resume();
        return;
    }
    const Reaction reaction = m_session.Take(answer);
    if (reaction.kind != Reaction::Kind::Ignored) {
        Apply(reaction.outcome);
        m_host.Redraw();
    }
}

void AnswerMode::Apply(const SessionOutcome& outcome) {
    for (const ShownNote& row : outcome.rows) {
        WriteRow(row); // on disk before the label is drawn
    }
    if (!outcome.present) {
        return;
    }
    m_wait.stop();
    // The program's own note is no answer; with the sound off nothing sounds to keep out.
    const qint64 playedMs = m_clock.NowMs();
    if (m_host.PlayNote(m_session.Note())) {
        m_listening.NoteSounds(playedMs);
    } else {
        m_listening.SoundCut(playedMs); // the sound before, if any, was cut
    }
    if (outcome.nextNoteMs) {
        m_host.StartTick(*outcome.nextNoteMs);
    }
}

void AnswerMode::WriteRow(const ShownNote& shown) {
    RecordRow row;
    row.timeUtc = QDateTime::fromMSecsSinceEpoch(shown.shownAtWallMs, Qt::UTC);
    row.note = shown.note;
    row.range = shown.range;
    row.absent = shown.absent;
    if (shown.written.spelling.empty()) {
        SetNaturalWritten(row);
    } else {
        row.pitch = shown.written.key;
        row.spelling = QString::fromStdString(shown.written.spelling);
        row.clef = shown.written.clef;
        row.keySignature = shown.written.keySignature;
    }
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
    AddToStats(m_stats, row);
    m_record.Add(row); // a busy or full record keeps the row and writes it later
    if (m_window) {
        m_window->RowAdded(row);
    }
}

void AnswerMode::CheckAway() {
    // The record window counts when it becomes active: a click on the drill
    // view that resumes may come before the window manager has moved the focus.
    const bool recordActive = m_window && m_window->isActiveWindow();
    const bool recordBecameActive = recordActive && !m_recordWasActive;
    m_recordWasActive = recordActive;
    if (m_bOn && !m_session.Paused() && (DialogOpen() || recordBecameActive)) {
        Pause();
    }
}

void AnswerMode::Pause() {
    m_wait.stop();
    m_host.StopTick();
    m_host.StopSound();
    m_listening.Suspend(); // no microphone open while nobody practises
    Apply(m_session.Pause());
    m_host.Redraw();
}

void AnswerMode::Resume() {
    if (!DialogOpen() && m_session.Resume()) {
        if (m_bListen) {
            m_listening.Open();
        }
        Begin();
    }
}

QString AnswerMode::SecondLine() const {
    if (m_session.Paused()) {
        return Text(IDS_PRACTICE_PAUSED);
    }
    const Line& line = m_session.CurrentLine();
    switch (line.kind) {
    case Line::Kind::Right:
        return Text(IDS_PRACTICE_RIGHT).arg(QString::number(double(line.ms) / 1000.0, 'f', 2));
    case Line::Kind::Wrong:
        return WrongText(line);
    case Line::Kind::TimeUp:
        return Text(IDS_PRACTICE_TIME_UP);
    case Line::Kind::Empty:
        break;
    }
    // While a note waits, the learner sees that the microphone listens.
    if (Waiting() && m_listening.Hears()) {
        return Text(IDS_LISTEN_HINT);
    }
    const bool asking = m_session.CurrentState() == AnswerSession::State::Ready || Waiting();
    return m_bOn && asking && !m_session.AnsweredInRun() ? Hint() : QString();
}

QString AnswerMode::WrongText(const Line& line) const {
    QString played;
    if (line.answer.input == InputKind::Letter) {
        played = QString::fromStdString(AnswerKeyName(line.answer.letter, m_keys));
    } else if (line.octaves != 0) {
        // Only the octave was wrong: the key and how far off it lies (the name would not fit).
        played = QString::fromStdString(KeyText(line.answer.key)) +
                 Text(line.octaves > 0 ? IDS_PRACTICE_OCTAVE_UP : IDS_PRACTICE_OCTAVE_DOWN)
                     .arg(std::abs(line.octaves));
    } else {
        played = QString::fromStdString(NameOfKey(line.answer.key));
    }
    return Text(IDS_PRACTICE_WRONG).arg(played);
}

QString AnswerMode::Hint() const {
    const bool keyboard = KeyboardConnected();
    if (m_keys == AnswerKeys::DoReMi) {
        return Text(keyboard ? IDS_PRACTICE_HINT_DOREMI_MIDI : IDS_PRACTICE_HINT_DOREMI);
    }
    return Text(keyboard ? IDS_PRACTICE_HINT_LETTERS_MIDI : IDS_PRACTICE_HINT_LETTERS);
}

bool AnswerMode::KeyboardConnected() const {
    if (!m_midi) {
        return false;
    }
    const auto& ports = m_midi->CurrentStatus().ports;
    return std::any_of(ports.begin(), ports.end(),
                       [](const std::string& port) { return !port.starts_with(kMidiThrough); });
}

void AnswerMode::MidiStatusChanged(const MidiInput::Status& status) {
    if (status.checked && !status.systemFound) {
        m_statusLine = Text(IDS_MIDI_NONE_LINE);
    } else if (status.systemFound && m_statusLine == Text(IDS_MIDI_NONE_LINE)) {
        m_statusLine.clear(); // a MIDI system came after all
    }
    for (const std::string& port : status.ports) {
        if (!port.starts_with(kMidiThrough) && m_namedKeyboards.insert(port).second) {
            m_statusLine = Text(IDS_MIDI_KEYBOARD_FOUND).arg(QString::fromStdString(port));
        }
    }
    ShowStatus();
    m_host.Redraw(); // the hint names the keyboard or not
}

drill::AnswerLines AnswerMode::Lines() const {
    const QString second = SecondLine();
    const auto state = m_session.CurrentState();
    return {.note =
                state == AnswerSession::State::Waiting || state == AnswerSession::State::Answered,
            .label = state == AnswerSession::State::Answered,
            .second = second.isEmpty() ? std::string() : afx::ToCp932(second)};
}

void AnswerMode::ToggleMode() {
    m_wait.stop();
    Apply(m_session.Stop());
    m_bOn = !m_bOn;
    if (!AfxGetApp()->WriteProfileInt(kPracticeSection, kAnswerMode, m_bOn ? 1 : 0)) {
        // The mode changes all the same; only the next start will not know.
        TellOnce(Text(IDS_PRACTICE_MODE_UNSAVED), m_saveFailureTold);
    }
    if (m_bOn) {
        StartInputs();
        Begin();
    } else {
        m_awayCheck.stop();
        m_midi.reset(); // the keyboards' ports are closed while the mode is off
        SetListen(false);
        m_host.StartTick(m_host.Interval()); // the drill's own cycle again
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
    if (on && m_bOn && !m_session.Paused()) {
        m_listening.Open();
    } else if (!on) {
        m_listening.Close();
    }
}

void AnswerMode::ListenChanged() {
    ShowStatus();
    m_host.Redraw(); // the hint comes and goes with the microphone
}

// The MIDI keyboards' line and the microphone's, as they stand.
void AnswerMode::ShowStatus() {
    if (!m_window) {
        return;
    }
    const QString mic = m_listening.StatusText();
    m_window->SetStatusLine(m_statusLine.isEmpty() || mic.isEmpty() ? m_statusLine + mic
                                                                    : m_statusLine + '\n' + mic);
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
        m_window->SetRange(m_range);
        m_window->Listen()->OnSourceChanged([this] { m_listening.Reopen(); });
        m_window->Settings()->SetOnChanged([this] {
            ReadSettings();
            m_host.Redraw(); // the hint follows the answer keys
        });
    }
    ShowStatus();
    QWidget* drill = m_host.Window().GetWidget();
    m_window->ShowAndRaise(drill != nullptr ? drill->window() : nullptr);
    CheckAway();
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
