// The five drill settings in the per-user profile: their section, keys and
// the defaults that every reader passes (a missing value reads as these).
#pragma once

inline constexpr const char* kSettingSection = "Setting";

inline constexpr const char* kSoundOn = "SoundOn";
inline constexpr const char* kWordOn = "WordOn";
inline constexpr const char* kInterval = "Interval";
inline constexpr const char* kUpNoteOnly = "UpNoteOnly";
inline constexpr const char* kSinterval = "Sinterval";

inline constexpr int kDefaultSoundOn = 1;
inline constexpr int kDefaultWordOn = 1;
inline constexpr int kDefaultInterval = 2000;
inline constexpr int kDefaultUpNoteOnly = 1;
inline constexpr int kDefaultSinterval = 0;
