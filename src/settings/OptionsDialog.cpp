#include "settings/OptionsDialog.h"

#include "res/resource.h"
#include "settings/Settings.h"

namespace {
constexpr UINT kMinInterval = 100;
constexpr UINT kMaxInterval = 10000;
// The pause may be at most the interval minus this.
constexpr UINT kPauseMargin = 500;
} // namespace

COptionsDialog::COptionsDialog(CWnd* pParent)
    : CDialog(IDD_OPTIONS, pParent), m_bWordOn(0), m_bSoundOn(0), m_nInterval(0), m_bUpNoteOnly(0),
      m_nSinterval(0) {}

COptionsDialog::~COptionsDialog() = default;

void COptionsDialog::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_WORD_ON, m_bWordOn);
    DDX_Check(pDX, IDC_SOUND_ON, m_bSoundOn);
    DDX_Text(pDX, IDC_INTERVAL, m_nInterval);
    DDX_Check(pDX, IDC_UP_NOTE_ONLY, m_bUpNoteOnly);
    DDX_Text(pDX, IDC_SINTERVAL, m_nSinterval);
}

BOOL COptionsDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    CWinApp* app = AfxGetApp();
    m_bSoundOn = BOOL(app->GetProfileInt(kSettingSection, kSoundOn, kDefaultSoundOn));
    m_bWordOn = BOOL(app->GetProfileInt(kSettingSection, kWordOn, kDefaultWordOn));
    m_bUpNoteOnly = BOOL(app->GetProfileInt(kSettingSection, kUpNoteOnly, kDefaultUpNoteOnly));
    m_nInterval = app->GetProfileInt(kSettingSection, kInterval, kDefaultInterval);
    m_nSinterval = app->GetProfileInt(kSettingSection, kSinterval, kDefaultSinterval);
    UpdateData(FALSE);
    return TRUE;
}

void COptionsDialog::OnOK() {
    // A box without a number has had its message and the focus: write nothing
    // from a half-finished entry.
    if (!UpdateData(TRUE)) {
        return;
    }
    CWinApp* app = AfxGetApp();
    app->WriteProfileInt(kSettingSection, kSoundOn, m_bSoundOn);
    app->WriteProfileInt(kSettingSection, kWordOn, m_bWordOn);
    app->WriteProfileInt(kSettingSection, kUpNoteOnly, m_bUpNoteOnly);
    if (m_nInterval < kMinInterval || m_nInterval > kMaxInterval) {
        AfxMessageBox("表示間隔は 100 以上 10000 以下にして下さい。", MB_ICONEXCLAMATION);
        return;
    }
    app->WriteProfileInt(kSettingSection, kInterval, int(m_nInterval));
    if (m_nInterval < kPauseMargin || m_nSinterval > m_nInterval - kPauseMargin) {
        AfxMessageBox("音・文字表示までの時間は 0 以上 表示間隔-500 以下にして下さい。",
                      MB_ICONEXCLAMATION);
        return;
    }
    app->WriteProfileInt(kSettingSection, kSinterval, int(m_nSinterval));
    CDialog::OnOK();
}
