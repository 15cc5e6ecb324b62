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

constexpr DWORD kListStyle = CBS_DROPDOWNLIST | WS_TABSTOP;
constexpr DialogControl kNotationControls[] = {
    {ControlKind::DefPushButton, IDOK, u8"OK", 146, 7, 38, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::PushButton, IDCANCEL, u8"ｷｬﾝｾﾙ", 146, 24, 38, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {ControlKind::CheckBox, IDC_NOTATION_ON, u8"標準の記譜で出題する", 7, 7, 130, 8,
     BS_AUTOCHECKBOX | WS_TABSTOP},
    {ControlKind::Static, IDC_STATIC, u8"音部記号", 7, 25, 50, 8, SS_LEFT | WS_GROUP},
    {ControlKind::ComboBox, IDC_CLEF, u8"", 60, 23, 77, 14, kListStyle},
    {ControlKind::Static, IDC_STATIC, u8"いちばん低い音", 7, 43, 50, 8, SS_LEFT | WS_GROUP},
    {ControlKind::ComboBox, IDC_LOW, u8"", 60, 41, 77, 14, kListStyle},
    {ControlKind::Static, IDC_STATIC, u8"いちばん高い音", 7, 61, 50, 8, SS_LEFT | WS_GROUP},
    {ControlKind::ComboBox, IDC_HIGH, u8"", 60, 59, 77, 14, kListStyle},
    {ControlKind::Static, IDC_STATIC, u8"臨時記号", 7, 79, 50, 8, SS_LEFT | WS_GROUP},
    {ControlKind::ComboBox, IDC_ACCIDENTALS, u8"", 60, 77, 77, 14, kListStyle},
    {ControlKind::Static, IDC_STATIC, u8"調号", 7, 97, 50, 8, SS_LEFT | WS_GROUP},
    {ControlKind::ComboBox, IDC_KEY, u8"", 60, 95, 77, 14, kListStyle},
    {ControlKind::CheckBox, IDC_RANDOM_KEY, u8"12音ごとに調号を変える", 7, 115, 130, 8,
     BS_AUTOCHECKBOX | WS_TABSTOP},
};

constexpr DialogTemplate kDialogs[] = {
    {IDD_ABOUT, u8"Solvaretのﾊﾞｰｼﾞｮﾝ情報", 0, 0, 175, 55, kDialogStyle, kDialogFont, 9,
     kAboutControls},
    {IDD_OPTIONS, u8"オプション", 0, 0, 131, 79, kDialogStyle, kDialogFont, 9, kOptionsControls},
    {IDD_NOTATION, u8"出題の範囲", 0, 0, 191, 131, kDialogStyle, kDialogFont, 9, kNotationControls},
};

} // namespace

const std::span<const DialogTemplate> g_dialogTemplates{kDialogs};
