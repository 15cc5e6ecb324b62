// Private to the framework: reading unsigned 32-bit numbers from text, the
// one rule the profile and the dialogs' data exchange share.
#pragma once

#include "afxtypes.h"

#include <QStringView>

#include <optional>

namespace afx {
// ASCII decimal digits only (no sign, no spaces), at most 4294967295.
std::optional<UINT> ParseUnsigned32(QStringView text);
} // namespace afx
