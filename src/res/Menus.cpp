// Menu 128, the main frame's menu bar, and accelerator table 128.
#include "res/Resources.h"
#include "res/resource.h"

namespace {
constexpr MenuItemTemplate kFileItems[] = {
    {u8"オプション...", ID_OPTIONS, {}},
    {u8"答えて練習(&P)", ID_PRACTICE_MODE, {}},
    {u8"マイクで答える(&M)", ID_PRACTICE_LISTEN, {}},
    {u8"練習の記録(&R)...", ID_PRACTICE_RECORD, {}},
    {u8"出題の範囲(&N)...", ID_NOTATION, {}},
    {nullptr, 0, {}}, // separator
    {u8"ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)", ID_APP_EXIT, {}},
};
constexpr MenuItemTemplate kHelpItems[] = {
    {u8"Solvaret のﾊﾞｰｼﾞｮﾝ情報(&A)...", ID_APP_ABOUT, {}},
};
constexpr MenuItemTemplate kMainMenu[] = {
    {u8"ﾌｧｲﾙ(&F)", 0, kFileItems},
    {u8"ﾍﾙﾌﾟ(&H)", 0, kHelpItems},
};
constexpr MenuTemplate kMenus[] = {{IDR_MAINFRAME, kMainMenu}};

constexpr BYTE kCtrl = FVIRTKEY | FCONTROL;
constexpr BYTE kShift = FVIRTKEY | FSHIFT;
constexpr BYTE kAlt = FVIRTKEY | FALT;
constexpr AccelEntry kMainAccelerators[] = {
    {kCtrl, 'N', ID_FILE_NEW},          {kCtrl, 'O', ID_FILE_OPEN},
    {kCtrl, 'S', ID_FILE_SAVE},         {kCtrl, 'Z', ID_EDIT_UNDO},
    {kCtrl, 'X', ID_EDIT_CUT},          {kCtrl, 'C', ID_EDIT_COPY},
    {kCtrl, 'V', ID_EDIT_PASTE},        {kAlt, VK_BACK, ID_EDIT_UNDO},
    {kShift, VK_DELETE, ID_EDIT_CUT},   {kCtrl, VK_INSERT, ID_EDIT_COPY},
    {kShift, VK_INSERT, ID_EDIT_PASTE}, {FVIRTKEY, VK_F6, ID_NEXT_PANE},
    {kShift, VK_F6, ID_PREV_PANE},
};
constexpr AccelTable kAccelerators[] = {{IDR_MAINFRAME, kMainAccelerators}};
} // namespace

const std::span<const MenuTemplate> g_menus{kMenus};
const std::span<const AccelTable> g_accelerators{kAccelerators};
