#include "afxres.h"

namespace afx {
namespace {
const ResourceTable* g_resources = nullptr;

template <class T> const T* FindById(std::span<const T> items, UINT id) {
    for (const T& item : items) {
        if (item.id == id) {
            return &item;
        }
    }
    return nullptr;
}
} // namespace

void SetResources(const ResourceTable* table) {
    g_resources = table;
}
const ResourceTable* GetResources() {
    return g_resources;
}

const MenuTemplate* FindMenu(UINT id) {
    return g_resources ? FindById(g_resources->menus, id) : nullptr;
}
const AccelTable* FindAccelerators(UINT id) {
    return g_resources ? FindById(g_resources->accelerators, id) : nullptr;
}
const DialogTemplate* FindDialog(UINT id) {
    return g_resources ? FindById(g_resources->dialogs, id) : nullptr;
}
const IconResource* FindIcon(UINT id) {
    return g_resources ? FindById(g_resources->icons, id) : nullptr;
}
const char8_t* LoadString(UINT id) {
    const StringEntry* entry = g_resources ? FindById(g_resources->strings, id) : nullptr;
    return entry ? entry->text : nullptr;
}
} // namespace afx
