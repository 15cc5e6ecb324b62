// Answer mode, as the application makes it for the drill view (kept free of
// Qt: the application's sources are compiled for code page 932).
#pragma once

#include "drill/Practice.h"

#include <memory>

namespace practice {

// Reads the mode from the profile; opens the record and the MIDI input when it is on.
std::unique_ptr<drill::CPractice> CreateAnswerMode(drill::CPracticeHost& host);

} // namespace practice
