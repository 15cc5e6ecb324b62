#include "practice/AnswerSettings.h"

#include "framework/afxwin.h"
#include "practice/PracticeCommon.h"
#include "practice/PracticeSettings.h"
#include "res/resource.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

#include <algorithm>

namespace practice {
namespace {
constexpr unsigned kDefaultAnswerMs = 5000;
constexpr unsigned kDefaultNextMs = 1000;

// The stored value when it is one of values, otherwise fallback.
unsigned Offered(const char* key, const std::vector<unsigned>& values, unsigned fallback) {
    const UINT stored = AfxGetApp()->GetProfileInt(kPracticeSection, key, int(fallback));
    return std::find(values.begin(), values.end(), stored) != values.end() ? stored : fallback;
}

QString Seconds(unsigned ms) {
    return Text(IDS_ANSWER_SECONDS).arg(QString::number(double(ms) / 1000.0));
}
} // namespace

std::vector<unsigned> AnswerTimeChoices() {
    std::vector<unsigned> values;
    for (unsigned s = 1; s <= 30; ++s) {
        values.push_back(s * 1000);
    }
    values.push_back(0);
    return values;
}

std::vector<unsigned> NextDelayChoices() {
    std::vector<unsigned> values;
    for (unsigned ms = 500; ms <= 5000; ms += 500) {
        values.push_back(ms);
    }
    return values;
}

AnswerSettings ReadAnswerSettings() {
    AnswerSettings settings;
    settings.pace.answerMs = Offered(kAnswerTime, AnswerTimeChoices(), kDefaultAnswerMs);
    settings.pace.nextMs = Offered(kNextDelay, NextDelayChoices(), kDefaultNextMs);
    settings.keys = AnswerKeys(Offered(kAnswerKeys, {0, 1}, 0));
    return settings;
}

AnswerSettingsBox::AnswerSettingsBox(QWidget* parent) : QWidget(parent) {
    // Two rows of two choices, without a frame, so that the window grows by little either way.
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    int placed = 0;
    const auto addRow = [&](UINT label, QComboBox* box) {
        const int row = placed / 2;
        const int column = 2 * (placed % 2);
        layout->addWidget(new QLabel(Text(label), this), row, column);
        layout->addWidget(box, row, column + 1, Qt::AlignLeft);
        ++placed;
    };
    const AnswerSettings current = ReadAnswerSettings();

    QStringList times;
    for (unsigned ms : AnswerTimeChoices()) {
        times << (ms == 0 ? Text(IDS_ANSWER_NO_LIMIT) : Seconds(ms));
    }
    m_answerTime =
        AddChoice(AnswerTimeChoices(), times, unsigned(current.pace.answerMs), kAnswerTime);
    addRow(IDS_ANSWER_TIME, m_answerTime);

    QStringList delays;
    for (unsigned ms : NextDelayChoices()) {
        delays << Seconds(ms);
    }
    m_nextDelay = AddChoice(NextDelayChoices(), delays, current.pace.nextMs, kNextDelay);
    addRow(IDS_ANSWER_NEXT_DELAY, m_nextDelay);

    m_keys = AddChoice({0, 1}, {Text(IDS_ANSWER_KEYS_LETTERS), Text(IDS_ANSWER_KEYS_DOREMI)},
                       unsigned(current.keys), kAnswerKeys);
    addRow(IDS_ANSWER_KEYS, m_keys);
}

QComboBox* AnswerSettingsBox::AddChoice(const std::vector<unsigned>& values,
                                        const QStringList& texts, unsigned current,
                                        const char* key) {
    auto* box = new QComboBox(this);
    for (std::size_t i = 0; i < values.size(); ++i) {
        box->addItem(texts[qsizetype(i)], values[i]);
        if (values[i] == current) {
            box->setCurrentIndex(int(i));
        }
    }
    connect(box, &QComboBox::currentIndexChanged, this, [this, box, key](int index) {
        AfxGetApp()->WriteProfileInt(kPracticeSection, key, box->itemData(index).toInt());
        if (m_onChanged) {
            m_onChanged();
        }
    });
    return box;
}

} // namespace practice
