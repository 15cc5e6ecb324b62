// Icon 128, the application icon, in its sizes (XPM images).
#pragma once

#include "framework/afxres.h"

#include <span>

extern const std::span<const IconResource> g_icons;
