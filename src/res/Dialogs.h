// The program's dialog templates: 100 (the About box), 131 (Options) and 132 (standard
// notation's choices).
#pragma once

#include "framework/afxres.h"

#include <span>

extern const std::span<const DialogTemplate> g_dialogTemplates;
