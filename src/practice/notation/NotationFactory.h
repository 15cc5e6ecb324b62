// Standard notation, as the application makes it for the drill view (kept free of Qt: the
// application's sources are compiled for code page 932).
#pragma once

#include "drill/StaffNotation.h"

#include <memory>

class CWnd;

namespace notation {

// Draws into the view's paint surface; reads its settings when the view hands it over.
std::unique_ptr<drill::CStaffNotation> CreateStaffNotation(CWnd& view);

} // namespace notation
