// The five drill settings in the per-user profile, declared once: their
// section and keys, the defaults that every reader passes (a missing value
// reads as these), the ranges the Options dialog enforces, and the reader.
#pragma once

#include "framework/afxtypes.h"

#include <span>
#include <string_view>

inline constexpr const char* kSettingSection = "Setting";
static_assert(std::string_view(kSettingSection) == "Setting");

// The five values as read from the store, unchecked.
struct DrillSettings {
    UINT soundOn;
    UINT wordOn;
    UINT interval;
    UINT upNoteOnly;
    UINT sinterval;
};

// One stored setting: its key, the value a missing entry reads as, and the
// member of DrillSettings it is read into.
struct SettingKey {
    const char* name;
    int defaultValue;
    UINT DrillSettings::*field;
};

inline constexpr SettingKey kSoundOn{"SoundOn", 1, &DrillSettings::soundOn};
inline constexpr SettingKey kWordOn{"WordOn", 1, &DrillSettings::wordOn};
inline constexpr SettingKey kInterval{"Interval", 2000, &DrillSettings::interval};
inline constexpr SettingKey kUpNoteOnly{"UpNoteOnly", 1, &DrillSettings::upNoteOnly};
inline constexpr SettingKey kSinterval{"Sinterval", 0, &DrillSettings::sinterval};

// The times the Options dialog accepts, in milliseconds: an interval from
// kMinInterval to kMaxInterval, and a pause of at most the interval less
// kPauseMargin.
inline constexpr UINT kMinInterval = 100;
inline constexpr UINT kMaxInterval = 10000;
inline constexpr UINT kPauseMargin = 500;
// The longest pause the dialog accepts at all.
inline constexpr UINT kLongestPause = kMaxInterval - kPauseMargin;

static_assert(kSoundOn.defaultValue == 1 && kWordOn.defaultValue == 1 &&
                  kUpNoteOnly.defaultValue == 1,
              "sound, names and the upper-staff mode start on");
static_assert(kInterval.defaultValue == 2000 && kSinterval.defaultValue == 0,
              "a note every 2 s, no pause");
static_assert(UINT(kInterval.defaultValue) >= kMinInterval &&
                  UINT(kInterval.defaultValue) <= kMaxInterval &&
                  UINT(kSinterval.defaultValue) <= UINT(kInterval.defaultValue) - kPauseMargin,
              "the defaults are values the dialog accepts");
static_assert(kLongestPause == 9500);

// Reads one setting, or its default when nothing is stored.
UINT ReadSetting(const SettingKey& key);

// Stores one setting; false when the store could not be written.
BOOL WriteSetting(const SettingKey& key, UINT value);

// Reads the five settings one after the other in `order`, which names each
// once, each with its default; nothing checks a range.
DrillSettings ReadSettings(std::span<const SettingKey* const, 5> order);
