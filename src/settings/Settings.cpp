#include "settings/Settings.h"

#include "framework/afxwin.h"

UINT ReadSetting(const SettingKey& key) {
    return AfxGetApp()->GetProfileInt(kSettingSection, key.name, key.defaultValue);
}

BOOL WriteSetting(const SettingKey& key, UINT value) {
    return AfxGetApp()->WriteProfileInt(kSettingSection, key.name, int(value));
}

DrillSettings ReadSettings(std::span<const SettingKey* const, 5> order) {
    DrillSettings settings{};
    for (const SettingKey* key : order) {
        settings.*(key->field) = ReadSetting(*key);
    }
    return settings;
}
