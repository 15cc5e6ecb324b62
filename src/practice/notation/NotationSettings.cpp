#include "practice/notation/NotationSettings.h"

#include "framework/afxwin.h"
#include "practice/PracticeSettings.h"

#include <charconv>
#include <cstdlib>
#include <optional>
#include <string>

namespace notation {
namespace {
// A whole number as stored: written by hand ("-3") or as an unsigned 32-bit value of the
// framework's own writes (4294967293 for -3); none for anything else.
std::optional<int> ReadNumber(const char* key) {
    const std::string text = AfxGetApp()->GetProfileString(kPracticeSection, key, "");
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || at != end) {
        return std::nullopt;
    }
    if (value >= 0x80000000LL && value <= 0xFFFFFFFFLL) {
        value -= 0x100000000LL;
    }
    if (value < -0x80000000LL || value > 0x7FFFFFFFLL) {
        return std::nullopt;
    }
    return int(value);
}

int ReadIn(const char* key, int low, int high, int fallback) {
    const std::optional<int> value = ReadNumber(key);
    return value && *value >= low && *value <= high ? *value : fallback;
}

void WriteNumber(const char* key, int value) {
    AfxGetApp()->WriteProfileString(kPracticeSection, key, std::to_string(value).c_str());
}
} // namespace

Settings ReadSettings() {
    Settings settings;
    settings.on = ReadIn(kNotationKey, 0, 1, 0) == 1;
    settings.clef = Clef(ReadIn(kClefKey, 0, kClefCount - 1, 0));
    const Range widest = WidestRange(settings.clef);
    const std::optional<int> low = ReadNumber(kLowKey);
    const std::optional<int> high = ReadNumber(kHighKey);
    if (low && high && *low >= widest.low && *high <= widest.high && *low <= *high) {
        settings.range = {*low, *high};
    } else {
        settings.range = DefaultRange(settings.clef);
    }
    settings.accidentals = ReadIn(kAccidentalsKey, 0, kMaxAccidentals, 0);
    settings.key = ReadIn(kKeyKey, -kMaxKey, kMaxKey, 0);
    settings.randomKey = ReadIn(kRandomKeyKey, 0, 1, 0) == 1;
    return settings;
}

void WriteSettings(const Settings& settings) {
    WriteNumber(kNotationKey, settings.on ? 1 : 0);
    WriteNumber(kClefKey, int(settings.clef));
    WriteNumber(kLowKey, settings.range.low);
    WriteNumber(kHighKey, settings.range.high);
    WriteNumber(kAccidentalsKey, settings.accidentals);
    WriteNumber(kKeyKey, settings.key);
    WriteNumber(kRandomKeyKey, settings.randomKey ? 1 : 0);
}

int KeySlots(const Settings& settings) {
    return settings.randomKey ? kMaxKey : std::abs(settings.key);
}

} // namespace notation
