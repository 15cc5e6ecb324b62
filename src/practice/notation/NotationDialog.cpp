#include "practice/notation/NotationDialog.h"

#include "practice/PracticeCommon.h"
#include "res/resource.h"

#include <QComboBox>

#include <algorithm>

namespace notation {
namespace {
QComboBox* List(const CDialog& dialog, int id) {
    return qobject_cast<QComboBox*>(dialog.GetDlgItem(id));
}

void Fill(QComboBox* list, const QStringList& entries) {
    const QSignalBlocker quiet(list);
    list->clear();
    list->addItems(entries);
}
} // namespace

CNotationDialog::CNotationDialog(CWnd* pParent) : CDialog(IDD_NOTATION, pParent) {}

CNotationDialog::~CNotationDialog() = default;

void CNotationDialog::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_NOTATION_ON, m_bOn);
    DDX_CBIndex(pDX, IDC_CLEF, m_nClef);
    DDX_CBIndex(pDX, IDC_LOW, m_nLow);
    DDX_CBIndex(pDX, IDC_HIGH, m_nHigh);
    DDX_CBIndex(pDX, IDC_ACCIDENTALS, m_nAccidentals);
    DDX_CBIndex(pDX, IDC_KEY, m_nKey);
    DDX_Check(pDX, IDC_RANDOM_KEY, m_bRandomKey);
}

BOOL CNotationDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    Fill(List(*this, IDC_CLEF), practice::Text(IDS_NOTATION_CLEFS).split(u'\n'));
    Fill(List(*this, IDC_ACCIDENTALS), practice::Text(IDS_NOTATION_ACCIDENTALS).split(u'\n'));
    QStringList keys;
    for (int key = -kMaxKey; key <= kMaxKey; ++key) {
        keys << (key < 0   ? practice::Text(IDS_NOTATION_FLATS).arg(-key)
                 : key > 0 ? practice::Text(IDS_NOTATION_SHARPS).arg(key)
                           : practice::Text(IDS_NOTATION_NO_KEY));
    }
    Fill(List(*this, IDC_KEY), keys);

    const Settings stored = ReadSettings();
    m_bOn = stored.on ? TRUE : FALSE;
    m_nClef = int(stored.clef);
    FillRangeLists(stored.clef, stored.range);
    m_nAccidentals = stored.accidentals;
    m_nKey = stored.key + kMaxKey;
    m_bRandomKey = stored.randomKey ? TRUE : FALSE;
    UpdateData(FALSE);

    // Another clef offers its own notes, and starts on its own range.
    QObject::connect(List(*this, IDC_CLEF), &QComboBox::currentIndexChanged, List(*this, IDC_CLEF),
                     [this](int clef) {
                         if (clef >= 0) {
                             FillRangeLists(Clef(clef), DefaultRange(Clef(clef)));
                             List(*this, IDC_LOW)->setCurrentIndex(m_nLow);
                             List(*this, IDC_HIGH)->setCurrentIndex(m_nHigh);
                         }
                     });
    return TRUE;
}

void CNotationDialog::FillRangeLists(Clef clef, Range range) {
    const Range widest = WidestRange(clef);
    m_rangeKeys.clear();
    QStringList names;
    for (int step = 0; NaturalKey(step) <= widest.high; ++step) {
        if (NaturalKey(step) >= widest.low) {
            m_rangeKeys.push_back(NaturalKey(step));
            names << afx::FromCp932(Label(NoteAt(step, 0)));
        }
    }
    Fill(List(*this, IDC_LOW), names);
    Fill(List(*this, IDC_HIGH), names);
    m_nLow = EntryOf(range.low);
    m_nHigh = EntryOf(range.high);
}

int CNotationDialog::EntryOf(int key) const {
    // The natural at the key, or the next one up (a range may begin on a black key).
    const auto at = std::lower_bound(m_rangeKeys.begin(), m_rangeKeys.end(), key);
    return int(std::min(at - m_rangeKeys.begin(), std::ptrdiff_t(m_rangeKeys.size()) - 1));
}

void CNotationDialog::OnOK() {
    if (!UpdateData(TRUE)) {
        return;
    }
    Settings settings;
    settings.on = m_bOn != 0;
    settings.clef = Clef(std::clamp(m_nClef, 0, kClefCount - 1));
    const int last = int(m_rangeKeys.size()) - 1;
    // The two ends in either order make one range.
    const int low = std::clamp(std::min(m_nLow, m_nHigh), 0, last);
    const int high = std::clamp(std::max(m_nLow, m_nHigh), 0, last);
    settings.range = {m_rangeKeys[low], m_rangeKeys[high]};
    settings.accidentals = std::clamp(m_nAccidentals, 0, kMaxAccidentals);
    settings.key = std::clamp(m_nKey, 0, 2 * kMaxKey) - kMaxKey;
    settings.randomKey = m_bRandomKey != 0;
    WriteSettings(settings);
    CDialog::OnOK();
}

} // namespace notation
