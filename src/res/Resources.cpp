#include "res/Resources.h"

#include "res/Dialogs.h"
#include "res/Icons.h"

const ResourceTable& SolvaretResources() {
    static const ResourceTable table{
        .menus = g_menus,
        .accelerators = g_accelerators,
        .strings = g_strings,
        .dialogs = g_dialogTemplates,
        .icons = g_icons,
        .version = &g_versionInfo,
    };
    return table;
}
