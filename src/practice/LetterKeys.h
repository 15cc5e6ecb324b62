// The letter keys as an answer input: the answer keys typed into the drill
// view (its key hook), c d e f g a b or the do-re-mi keys d r m f s l t,
// without Ctrl or the Windows key and never an auto-repeat, each handed over
// as the letter it answers at the time it was typed.
#pragma once

#include "framework/afxtypes.h"
#include "practice/core/AnswerSession.h"
#include "practice/core/NoteNames.h"

#include <functional>

namespace practice {

// The letter 'C' .. 'B' that a key-down message answers with these keys, or 0.
char LetterOfKeyDown(UINT nChar, UINT nFlags, AnswerKeys keys);

class LetterKeys {
public:
    using Handler = std::function<void(const Answer&)>;
    LetterKeys(const Clock& clock, Handler onAnswer)
        : m_clock(clock), m_onAnswer(std::move(onAnswer)) {}

    void SetKeys(AnswerKeys keys) { m_keys = keys; }
    // A key went down in the view.
    void KeyDown(UINT nChar, UINT nFlags);

private:
    const Clock& m_clock;
    Handler m_onAnswer;
    AnswerKeys m_keys = AnswerKeys::Letters;
};

} // namespace practice
