// Answer mode: the wait for an answer after each tick, not blocking the
// interface; answers from the letter keys while the view's window has the
// focus and from MIDI keyboards; every note shown one row of the record.
#pragma once

#include "practice/NoteStats.h"
#include "practice/Practice.h"
#include "practice/Record.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>

namespace practice {

class MidiInput;
class RecordWindow;

// One answer as it came: a MIDI key, or a letter 'C' .. 'B'.
struct AnswerInput {
    bool midi = false;
    int key = 0;      // MIDI key number
    char letter = 0;  // letter key
    qint64 atMs = -1; // steady-clock milliseconds of its arrival; -1: now
};

class AnswerMode : public QObject, public CPractice {
public:
    // Reads the mode from the profile; opens the record and the MIDI input
    // when the mode is on.
    explicit AnswerMode(CSolvaretView& view);
    ~AnswerMode() override;

    bool IsOn() const override { return m_bOn; }
    int PickNote(int count) override;
    void NoteShown(int note, int count) override;
    void Draw(CDC* pDC) override;
    void ToggleMode() override;
    void ShowRecordWindow() override;

    // An answer came (letter keys and MIDI call this).
    void Answer(const AnswerInput& input);

    // For tests and the record window.
    QString SecondLine() const { return m_second; }
    bool Waiting() const { return m_state == State::Waiting; }
    int WaitMs() const { return m_wait.interval(); }
    Record& GetRecord() { return m_record; }
    NoteStats& Stats() { return m_stats; }
    bool WeakNotesOn() const { return m_bWeakNotes; }
    void SetWeakNotes(bool on);
    void SeedPicker(unsigned seed) { m_picker = NotePicker(seed); }
    RecordWindow* Window() const { return m_window.get(); }
    MidiInput* Midi() const { return m_midi.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class State { Idle, Waiting, Done };
    void StartInputs();
    void OpenRecord();
    // The wait has ended (a right answer or its time is up): the row, then
    // sound and label.
    void Resolve(bool present);
    void WriteRow();
    void UpdateMenuCheck();

    CSolvaretView& m_view;
    const QDateTime m_startedUtc = QDateTime::currentDateTimeUtc(); // the record window's session
    bool m_bOn = false;
    bool m_bWeakNotes = false;
    State m_state = State::Idle;
    int m_note = 0;
    int m_count = 0;
    QDateTime m_shownUtc;
    qint64 m_shownMs = 0;
    std::optional<AnswerInput> m_first;
    qint64 m_firstMs = -1;
    bool m_firstRight = false;
    QString m_second;
    QTimer m_wait;
    Record m_record;
    bool m_recordTried = false;
    NoteStats m_stats;
    NotePicker m_picker;
    std::unique_ptr<MidiInput> m_midi;
    std::unique_ptr<RecordWindow> m_window;
};

} // namespace practice
