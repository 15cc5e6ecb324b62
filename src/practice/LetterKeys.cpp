#include "practice/LetterKeys.h"

#include "framework/afxwin.h"

namespace practice {

char LetterOfKeyDown(UINT nChar, UINT nFlags, AnswerKeys keys) {
    // Alt's keys never come as key-down messages: they are the menus'.
    if ((nFlags & KF_REPEAT) != 0 || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_LWIN) < 0) {
        return 0;
    }
    return nChar < 0x80 ? LetterOfAnswerKey(char(nChar), keys) : 0;
}

void LetterKeys::KeyDown(UINT nChar, UINT nFlags) {
    if (const char letter = LetterOfKeyDown(nChar, nFlags, m_keys); letter != 0) {
        m_onAnswer(Answer::Letter(letter, m_clock.NowMs()));
    }
}

} // namespace practice
