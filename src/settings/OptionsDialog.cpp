#include "settings/OptionsDialog.h"

#include "res/resource.h"
#include "settings/Settings.h"

namespace {
// The dialog shows the on/off values before the two times.
constexpr const SettingKey* kReadOrder[] = {&kSoundOn, &kWordOn, &kUpNoteOnly, &kInterval,
                                            &kSinterval};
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
    const DrillSettings stored = ReadSettings(kReadOrder);
    m_bSoundOn = BOOL(stored.soundOn);
    m_bWordOn = BOOL(stored.wordOn);
    m_bUpNoteOnly = BOOL(stored.upNoteOnly);
    m_nInterval = stored.interval;
    m_nSinterval = stored.sinterval;
    UpdateData(FALSE);
    return TRUE;
}

void COptionsDialog::OnOK() {
    // A box without a number has had its message and the focus: write nothing
    // from a half-finished entry.
    if (!UpdateData(TRUE)) {
        return;
    }
    WriteSetting(kSoundOn, m_bSoundOn);
    WriteSetting(kWordOn, m_bWordOn);
    WriteSetting(kUpNoteOnly, m_bUpNoteOnly);
    if (m_nInterval < kMinInterval || m_nInterval > kMaxInterval) {
        AfxMessageBox("表示間隔は 100 以上 10000 以下にして下さい。", MB_ICONEXCLAMATION);
        return;
    }
    WriteSetting(kInterval, m_nInterval);
    if (m_nInterval < kPauseMargin || m_nSinterval > m_nInterval - kPauseMargin) {
        AfxMessageBox("音・文字表示までの時間は 0 以上 表示間隔-500 以下にして下さい。",
                      MB_ICONEXCLAMATION);
        return;
    }
    WriteSetting(kSinterval, m_nSinterval);
    CDialog::OnOK();
}
