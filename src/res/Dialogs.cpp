#include "res/Dialogs.h"

#include "framework/afxtypes.h"
#include "res/resource.h"

namespace {

constexpr DWORD kDialogStyle = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT;
constexpr const char8_t* kDialogFont = u8"ＭＳ Ｐゴシック";
constexpr int IDC_STATIC = -1;

constexpr DialogControl kAboutControls[] = {
    {ControlKind::Icon, IDC_STATIC, u8"", 11, 17, 20, 21, SS_ICON, IDR_MAINFRAME},
    {ControlKind::Static, IDC_STATIC, u8"Solvaret Version 1.0", 40, 10, 72, 8,
     SS_LEFT | SS_NOPREFIX | WS_GROUP},
    {ControlKind::DefPushButton, IDOK, u8"OK", 118, 7, 50, 14,
     BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP},
    {ControlKind::Edit, IDC_HOME_PAGE, u8"", 39, 29, 111, 12,
     ES_LEFT | ES_READONLY | ES_AUTOHSCROLL | WS_TABSTOP},
};

constexpr DWORD kTimeBoxStyle = WS_BORDER | ES_RIGHT | ES_AUTOHSCROLL | WS_TABSTOP;
constexpr DialogControl kOptionsControls[] = {
    {ControlKind::DefPushButton, IDOK, u8"OK", 86, 7, 38, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::PushButton, IDCANCEL, u8"ｷｬﾝｾﾙ", 86, 24, 38, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {ControlKind::CheckBox, IDC_SOUND_ON, u8"音の出力をする", 7, 7, 71, 8,
     BS_AUTOCHECKBOX | WS_TABSTOP},
    {ControlKind::CheckBox, IDC_WORD_ON, u8"文字の出力をする", 7, 21, 71, 8,
     BS_AUTOCHECKBOX | WS_TABSTOP},
    {ControlKind::Static, IDC_STATIC, u8"表示間隔", 7, 48, 30, 8, SS_LEFT | WS_GROUP},
    {ControlKind::Static, IDC_STATIC, u8"msec", 66, 48, 20, 8, SS_LEFT | WS_GROUP},
    {ControlKind::Edit, IDC_INTERVAL, u8"", 37, 46, 25, 12, kTimeBoxStyle},
    {ControlKind::CheckBox, IDC_UP_NOTE_ONLY, u8"上の五線付近モード", 7, 35, 71, 8,
     BS_AUTOCHECKBOX | WS_TABSTOP},
    {ControlKind::Static, IDC_STATIC, u8"音・文字表示まで", 7, 63, 52, 8, SS_LEFT | WS_GROUP},
    {ControlKind::Static, IDC_STATIC, u8"msec", 90, 63, 20, 8, SS_LEFT | WS_GROUP},
    {ControlKind::Edit, IDC_SINTERVAL, u8"", 61, 61, 25, 12, kTimeBoxStyle},
};

constexpr DialogTemplate kDialogs[] = {
    {IDD_ABOUT, u8"Solvaretのﾊﾞｰｼﾞｮﾝ情報", 0, 0, 175, 55, kDialogStyle, kDialogFont, 9,
     kAboutControls},
    {IDD_OPTIONS, u8"オプション", 0, 0, 131, 79, kDialogStyle, kDialogFont, 9, kOptionsControls},
};

} // namespace

const std::span<const DialogTemplate> g_dialogTemplates{kDialogs};
