// Resource data that the program supplies and the framework reads: menus,
// accelerator tables, the string table, dialog templates, icons and the
// version information. Texts are UTF-8 (char8_t).
#pragma once

#include "afxtypes.h"

#include <span>

// Standard command and string ids of the framework.
inline constexpr UINT ID_FILE_NEW = 57600;
inline constexpr UINT ID_FILE_OPEN = 57601;
inline constexpr UINT ID_FILE_CLOSE = 57602;
inline constexpr UINT ID_FILE_SAVE = 57603;
inline constexpr UINT ID_FILE_SAVE_AS = 57604;
inline constexpr UINT ID_EDIT_COPY = 57634;
inline constexpr UINT ID_EDIT_CUT = 57635;
inline constexpr UINT ID_EDIT_PASTE = 57637;
inline constexpr UINT ID_EDIT_UNDO = 57643;
inline constexpr UINT ID_APP_ABOUT = 57664;
inline constexpr UINT ID_APP_EXIT = 57665;
inline constexpr UINT ID_NEXT_PANE = 57680;
inline constexpr UINT ID_PREV_PANE = 57681;
inline constexpr UINT AFX_IDS_APP_TITLE = 57344;

// Menu: a tree of popups and items.
struct MenuItemTemplate {
    const char8_t* text;                     // nullptr: separator
    UINT id;                                 // command id; 0 for a popup
    std::span<const MenuItemTemplate> popup; // items of a popup
};
struct MenuTemplate {
    UINT id;
    std::span<const MenuItemTemplate> items;
};

// Accelerators, by virtual-key code.
inline constexpr BYTE FVIRTKEY = 0x01;
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;
inline constexpr WORD VK_BACK = 0x08;
inline constexpr WORD VK_INSERT = 0x2D;
inline constexpr WORD VK_DELETE = 0x2E;
inline constexpr WORD VK_F6 = 0x75;
struct AccelEntry {
    BYTE fVirt;
    WORD key; // virtual-key code ('A'..'Z' for letters)
    UINT cmd;
};
struct AccelTable {
    UINT id;
    std::span<const AccelEntry> entries;
};

struct StringEntry {
    UINT id;
    const char8_t* text;
};

// Dialog templates in dialog units.
enum class ControlKind { PushButton, DefPushButton, CheckBox, Static, Edit, Icon, ComboBox };
// Control styles that the templates use.
inline constexpr DWORD SS_LEFT = 0x0000;
inline constexpr DWORD SS_ICON = 0x0003;
inline constexpr DWORD SS_NOPREFIX = 0x0080;
inline constexpr DWORD ES_LEFT = 0x0000;
inline constexpr DWORD ES_RIGHT = 0x0002;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080;
inline constexpr DWORD ES_READONLY = 0x0800;
inline constexpr DWORD BS_PUSHBUTTON = 0x0000;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x0003;
inline constexpr DWORD CBS_DROPDOWNLIST = 0x0003; // a list to choose from, no typing
inline constexpr DWORD DS_SETFONT = 0x0040;
inline constexpr DWORD DS_MODALFRAME = 0x0080;

struct DialogControl {
    ControlKind kind;
    int id; // -1: none (IDC_STATIC)
    const char8_t* text;
    int x, y, cx, cy; // dialog units
    DWORD style;      // WS_TABSTOP, WS_GROUP, WS_BORDER and the kind's own styles
    UINT iconId = 0;  // Icon: the icon resource shown
};
struct DialogTemplate {
    UINT id;
    const char8_t* caption;
    int x, y, cx, cy; // dialog units
    DWORD style;
    const char8_t* fontName;
    int fontPointSize;
    std::span<const DialogControl> controls;
};

// Icons: images in XPM form, several sizes per icon.
struct IconImage {
    int size;
    const char* const* xpm;
};
struct IconResource {
    UINT id;
    std::span<const IconImage> images;
};

struct VersionInfo {
    const char8_t* fileVersion;
    const char8_t* productVersion;
    const char8_t* companyName;
    const char8_t* fileDescription;
    const char8_t* internalName;
    const char8_t* legalCopyright;
    const char8_t* legalTrademarks;
    const char8_t* originalFilename;
    const char8_t* productName;
};

struct ResourceTable {
    std::span<const MenuTemplate> menus;
    std::span<const AccelTable> accelerators;
    std::span<const StringEntry> strings;
    std::span<const DialogTemplate> dialogs;
    std::span<const IconResource> icons;
    const VersionInfo* version = nullptr;
};

namespace afx {
// The table that Find... and LoadString read; AfxWinMain sets it, tests may too.
void SetResources(const ResourceTable* table);
const ResourceTable* GetResources();
const MenuTemplate* FindMenu(UINT id);
const AccelTable* FindAccelerators(UINT id);
const DialogTemplate* FindDialog(UINT id);
const IconResource* FindIcon(UINT id);
// nullptr when the string table has no such entry.
const char8_t* LoadString(UINT id);
} // namespace afx
