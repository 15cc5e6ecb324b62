// The program's resources: menu and accelerator table 128, the string table
// and the version information, and the table that hands all of them (with
// the dialog templates and the icon) to the framework.
#pragma once

#include "framework/afxres.h"

#include <span>

extern const std::span<const MenuTemplate> g_menus;
extern const std::span<const AccelTable> g_accelerators;
extern const std::span<const StringEntry> g_strings;
extern const VersionInfo g_versionInfo;

// Everything above together with the dialog templates and the icon.
const ResourceTable& SolvaretResources();
