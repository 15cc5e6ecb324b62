// Answer mode on the Qt side: it coordinates the session (core/AnswerSession)
// with the drill view, the inputs (the view's letter keys, MIDI keyboards), the
// wait's timer, the learner's pace and answer keys, the pause while the learner
// is away (a dialog of the program open, the record window active), the record,
// the statistics, the record window, the menu's check mark and the messages.
// Every note shown is one row of the record.
#pragma once

#include "drill/Practice.h"
#include "practice/LetterKeys.h"
#include "practice/Listening.h"
#include "practice/MidiInput.h"
#include "practice/NoteStats.h"
#include "practice/Record.h"
#include "practice/core/AnswerSession.h"
#include "practice/core/NoteNames.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <set>
#include <string>

namespace practice {

class RecordWindow;

class AnswerMode : public QObject, public drill::CPractice {
public:
    // Reads the mode from the profile; opens the record and the MIDI input
    // when the mode is on, and the first note comes at once.
    explicit AnswerMode(drill::CPracticeHost& host);
    ~AnswerMode() override;

    bool IsOn() const override { return m_bOn; }
    bool WantsNote() override;
    int PickNote(int count) override;
    drill::WrittenWeight WrittenWeights() const override;
    void RangeChosen(const drill::WrittenRange& range) override;
    void NoteShown(int note, int count) override;
    void WrittenShown(const drill::WrittenNote& written) override;
    drill::AnswerLines Lines() const override;
    void KeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void Click() override;
    void ToggleMode() override;
    void ToggleListen() override;
    void ShowRecordWindow() override;

    // An answer came from an input.
    void Take(const Answer& answer);

    // The line under the label, as shown.
    QString SecondLine() const;
    bool Waiting() const override { return m_session.Waiting(); }
    bool Paused() const { return m_session.Paused(); }
    // The time the waiting note waits (ms); 0 without a limit.
    std::int64_t WaitMs() const { return m_session.WaitLengthMs(); }
    // Whether the time to answer runs (for tests).
    bool WaitTimerActive() const { return m_wait.isActive(); }
    // For the record window.
    Record& GetRecord() { return m_record; }
    NoteStats& Stats() { return m_stats; }
    bool WeakNotesOn() const { return m_bWeakNotes; }
    void SetWeakNotes(bool on);
    // For tests.
    void SeedPicker(unsigned seed) { m_picker = NotePicker(seed); }
    RecordWindow* Window() const { return m_window.get(); }
    MidiInput* Midi() const { return m_midi.get(); }
    bool ListenOn() const { return m_bListen; }
    Listening& Listen() { return m_listening; }
    // What the record window's status line says (also before the window is made).
    const QString& StatusLine() const { return m_statusLine; }

private:
    void Shown(int note, int count, std::optional<Written> written);
    void StartInputs();
    void OpenRecord();
    // The mode starts (or resumes): the first note comes at once.
    void Begin();
    // Records the rows, then brings the note's sound and label and the next note's tick.
    void Apply(const SessionOutcome& outcome);
    void WriteRow(const ShownNote& shown);
    // Pauses while a dialog of the program is open, or when the record window became active.
    void CheckAway();
    void Pause();
    // Back from a pause, unless a dialog is still open.
    void Resume();
    void ReadSettings();
    void MidiStatusChanged(const MidiInput::Status& status);
    bool KeyboardConnected() const;
    QString Hint() const;
    QString WrongText(const Line& line) const;
    void UpdateMenuCheck();
    void SetListen(bool on);
    // The microphone's state changed: the status line and the hint follow.
    void ListenChanged();
    void ShowStatus();
    void TellOnce(const QString& text, bool& told);

    drill::CPracticeHost& m_host;
    SteadyClock m_clock;
    AnswerSession m_session{m_clock};
    LetterKeys m_letters;
    AnswerKeys m_keys = AnswerKeys::Letters;
    const QDateTime m_startedUtc = QDateTime::currentDateTimeUtc(); // the record window's session
    bool m_bOn = false;
    bool m_bWeakNotes = false;
    QTimer m_wait;
    QTimer m_awayCheck;
    bool m_recordWasActive = false;
    Record m_record;
    bool m_recordTried = false;
    bool m_saveFailureTold = false;
    NoteStats m_stats;
    NotePicker m_picker;
    std::unique_ptr<MidiInput> m_midi;
    QString m_statusLine;
    std::set<std::string> m_namedKeyboards;
    bool m_bListen = false;
    Listening m_listening{[this](const Answer& answer) { Take(answer); },
                          [this] { ListenChanged(); }};
    drill::WrittenRange m_range; // standard notation's, for the record window
    std::unique_ptr<RecordWindow> m_window;
};

} // namespace practice
