// The program's dialog templates: 100 (the About box) and 131 (Options).
#pragma once

#include "framework/afxres.h"

#include <span>

extern const std::span<const DialogTemplate> g_dialogTemplates;
