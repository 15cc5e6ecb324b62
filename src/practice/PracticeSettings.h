// Answer mode's settings in the per-user profile: their own section, beside
// the drill's five, with the record window's place and size.
#pragma once

inline constexpr const char* kPracticeSection = "Practice";

inline constexpr const char* kAnswerMode = "AnswerMode"; // 0 or 1, off by default
inline constexpr const char* kWeakNotes = "WeakNotes";   // 0 or 1, off by default
// The time to answer in ms: whole seconds from 1 to 30 s, or 0: until answered; 5 s by default.
inline constexpr const char* kAnswerTime = "AnswerTime";
// From the answer shown to the next note in ms: half seconds from 0.5 to 5 s; 1 s by default.
inline constexpr const char* kNextDelay = "NextDelay";
// The answer keys: 0 the letters (default), 1 do-re-mi.
inline constexpr const char* kAnswerKeys = "AnswerKeys";
// Answers from the microphone: 0 or 1, off by default; another octave counts (0 or 1, off by
// default); the source listened to (its name; empty or missing: the server's default).
inline constexpr const char* kListen = "Listen";
inline constexpr const char* kListenOctaves = "ListenOctaves";
inline constexpr const char* kListenSource = "ListenSource";
inline constexpr const char* kWindowX = "WindowX";
inline constexpr const char* kWindowY = "WindowY";
inline constexpr const char* kWindowWidth = "WindowWidth";
inline constexpr const char* kWindowHeight = "WindowHeight";
