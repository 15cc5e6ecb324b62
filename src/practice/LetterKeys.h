// The letter keys as an answer input: c d e f g a b typed into the drill view
// (its key hook), without Ctrl or the Windows key and never an auto-repeat,
// each handed over as a letter answer at the time it was typed.
#pragma once

#include "framework/afxtypes.h"
#include "practice/core/AnswerSession.h"

#include <functional>

namespace practice {

// The letter 'C' .. 'B' of a key-down message that answers, or 0.
char LetterOfKeyDown(UINT nChar, UINT nFlags);

class LetterKeys {
public:
    using Handler = std::function<void(const Answer&)>;
    LetterKeys(const Clock& clock, Handler onAnswer)
        : m_clock(clock), m_onAnswer(std::move(onAnswer)) {}

    // A key went down in the view.
    void KeyDown(UINT nChar, UINT nFlags);

private:
    const Clock& m_clock;
    Handler m_onAnswer;
};

} // namespace practice
