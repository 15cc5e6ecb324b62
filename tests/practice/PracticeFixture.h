// The drill view with answer mode, as the drill tests run the view: the
// recording sound library, a private settings folder and a private data
// folder for the record.
#pragma once

#include "DrillFixture.h"
#include "practice/AnswerMode.h"

#include <QTemporaryDir>

namespace practice_test {

class PracticeFixture : public drill_test::DrillFixture {
protected:
    void SetUp() override;

public:
    // The view's first activation, then answer mode attached as the application does it.
    void Activate();
    // A new answer mode for the view, reading the profile as it stands.
    void AttachAnswerMode();

public:
    // Stores a setting of the [Practice] section.
    void StorePractice(const char* key, UINT value);
    // Activates the view with the drill's settings for answer tests: sound and
    // names on, the given interval and pause; answer mode as stored.
    void ActivateWith(UINT interval, UINT pause);
    practice::AnswerMode* Mode() const;
    // Runs one tick and the repaint it asks for.
    void Tick();
    // Types the key of a capital letter A..G.
    void TypeLetter(char letter);
    // A MIDI key played now.
    void PlayKey(int key);
    QString RecordPath() const { return m_data.path() + "/Solvaret/record.sqlite"; }
    // Every row of the record on disk, read by a connection of the test's own.
    std::vector<practice::RecordRow> RowsOnDisk() const;
    // Whether the label area of the view holds any dark pixel.
    bool LabelAreaDrawn() const;
    // Whether the label's own line (the first) holds any, and the line under it.
    bool LabelLineDrawn() const;
    bool SecondLineDrawn() const;
    // Whether the current note's head is on the staff.
    bool NoteDrawn() const;
    // A click on the view, and the Space key typed into it.
    void ClickView();
    void TypeSpace();
    // Runs the event loop until a note waits for its answer.
    bool NoteWaits(int timeoutMs = 3000);

    QTemporaryDir m_data;
};

} // namespace practice_test
