// Answer mode on the Qt side: it coordinates the session (core/AnswerSession)
// with the drill view, the inputs (the view's letter keys, MIDI keyboards), the
// wait's timer, the record, the statistics, the record window, the menu's
// check mark and the messages. Every note shown is one row of the record.
#pragma once

#include "drill/Practice.h"
#include "practice/LetterKeys.h"
#include "practice/Listening.h"
#include "practice/NoteStats.h"
#include "practice/Record.h"
#include "practice/core/AnswerSession.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

namespace practice {

class MidiInput;
class RecordWindow;

class AnswerMode : public QObject, public drill::CPractice {
public:
    // Reads the mode from the profile; opens the record and the MIDI input
    // when the mode is on.
    explicit AnswerMode(drill::CPracticeHost& host);
    ~AnswerMode() override;

    bool IsOn() const override { return m_bOn; }
    int PickNote(int count) override;
    void NoteShown(int note, int count) override;
    drill::AnswerLines Lines() const override;
    void KeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void ToggleMode() override;
    void ToggleListen() override;
    void ShowRecordWindow() override;

    // An answer came from an input.
    void Take(const Answer& answer);

    // The line under the label, as shown.
    QString SecondLine() const;
    bool Waiting() const { return m_session.Waiting(); }
    int WaitMs() const { return m_wait.interval(); }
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

private:
    void StartInputs();
    void OpenRecord();
    // A note's wait has ended: its row first, then its sound and label.
    void Resolved(const Resolution& resolution);
    void WriteRow(const ShownNote& shown);
    void UpdateMenuCheck();
    void SetListen(bool on);
    // The microphone's state changed: the status line and the hint follow.
    void ListenChanged();
    void TellOnce(const QString& text, bool& told);

    drill::CPracticeHost& m_host;
    SteadyClock m_clock;
    AnswerSession m_session{m_clock};
    LetterKeys m_letters;
    const QDateTime m_startedUtc = QDateTime::currentDateTimeUtc(); // the record window's session
    bool m_bOn = false;
    bool m_bWeakNotes = false;
    QTimer m_wait;
    Record m_record;
    bool m_recordTried = false;
    bool m_saveFailureTold = false;
    NoteStats m_stats;
    NotePicker m_picker;
    std::unique_ptr<MidiInput> m_midi;
    bool m_bListen = false;
    Listening m_listening{[this](const Answer& answer) { Take(answer); },
                          [this] { ListenChanged(); }};
    std::unique_ptr<RecordWindow> m_window;
};

} // namespace practice
