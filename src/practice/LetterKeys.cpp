#include "practice/LetterKeys.h"

#include "framework/afxwin.h"

#include <cstring>

namespace practice {

char LetterOfKeyDown(UINT nChar, UINT nFlags) {
    // Alt's keys never come as key-down messages: they are the menus'.
    if ((nFlags & KF_REPEAT) != 0 || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_LWIN) < 0) {
        return 0;
    }
    const char letter = char(nChar);
    return nChar < 0x80 && letter != '\0' && std::strchr("CDEFGAB", letter) != nullptr ? letter : 0;
}

void LetterKeys::KeyDown(UINT nChar, UINT nFlags) {
    if (const char letter = LetterOfKeyDown(nChar, nFlags); letter != 0) {
        m_onAnswer(Answer::Letter(letter, m_clock.NowMs()));
    }
}

} // namespace practice
