// Answer mode's own settings, in [Practice]: the time to answer, the delay
// before the next note and the answer keys; a stored value the program does
// not offer reads as the default. The record window sets them with three
// choices in two rows (AnswerSettingsBox), each kept as soon as it is chosen.
#pragma once

#include "practice/core/AnswerSession.h"
#include "practice/core/NoteNames.h"

#include <QWidget>

#include <functional>
#include <vector>

class QComboBox;

namespace practice {

struct AnswerSettings {
    Pace pace;
    AnswerKeys keys = AnswerKeys::Letters;
};

// The values offered, in ms, in the order shown: 1 to 30 s, then 0 (no limit).
std::vector<unsigned> AnswerTimeChoices();
// 0.5 to 5 s in half seconds.
std::vector<unsigned> NextDelayChoices();
// The settings as stored, each one the program does not offer as its default.
AnswerSettings ReadAnswerSettings();

class AnswerSettingsBox : public QWidget {
public:
    explicit AnswerSettingsBox(QWidget* parent);
    // Runs after a choice was made and kept.
    void SetOnChanged(std::function<void()> onChanged) { m_onChanged = std::move(onChanged); }

    QComboBox* AnswerTimeBox() const { return m_answerTime; }
    QComboBox* NextDelayBox() const { return m_nextDelay; }
    QComboBox* KeysBox() const { return m_keys; }

private:
    // A combo box of the values with their texts, showing current, kept under key when chosen.
    QComboBox* AddChoice(const std::vector<unsigned>& values, const QStringList& texts,
                         unsigned current, const char* key);

    std::function<void()> m_onChanged;
    QComboBox* m_answerTime = nullptr;
    QComboBox* m_nextDelay = nullptr;
    QComboBox* m_keys = nullptr;
};

} // namespace practice
