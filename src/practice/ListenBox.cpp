#include "practice/ListenBox.h"

#include "practice/Listening.h"
#include "practice/PracticeCommon.h"
#include "practice/listen/SourceList.h"
#include "res/resource.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

namespace practice {

ListenBox::ListenBox(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(Text(IDS_LISTEN_SOURCE), this));
    m_sources = new QComboBox(this);
    m_sources->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    row->addWidget(m_sources, 1);
    m_octaves = new QCheckBox(Text(IDS_LISTEN_OCTAVES), this);
    m_octaves->setChecked(Listening::AnyOctave());
    row->addWidget(m_octaves);
    connect(m_octaves, &QCheckBox::toggled, this, [](bool on) { Listening::SetAnyOctave(on); });
    connect(m_sources, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_filling || index < 0) {
            return;
        }
        const std::string source = m_sources->itemData(index).toString().toStdString();
        if (source == Listening::Source()) {
            return;
        }
        Listening::SetSource(source);
        if (m_onSourceChanged) {
            m_onSourceChanged();
        }
    });
    Fill({}, {});
    m_list = std::make_unique<listen::SourceList>([this](const auto& sources) {
        std::vector<std::string> names, labels;
        for (const listen::SourceInfo& s : sources) {
            names.push_back(s.name);
            labels.push_back(s.description);
        }
        Fill(names, labels);
    });
    RefreshSources();
}

ListenBox::~ListenBox() = default;

void ListenBox::RefreshSources() {
    m_list->Refresh();
}

// The default first, then the sources listed; the one stored is chosen, listed or not (a
// microphone unplugged for now).
void ListenBox::Fill(const std::vector<std::string>& names,
                     const std::vector<std::string>& labels) {
    m_filling = true;
    m_sources->clear();
    m_sources->addItem(Text(IDS_LISTEN_DEFAULT_SOURCE), QString());
    for (std::size_t i = 0; i < names.size(); ++i) {
        m_sources->addItem(QString::fromStdString(labels[i]), QString::fromStdString(names[i]));
    }
    const QString stored = QString::fromStdString(Listening::Source());
    int at = m_sources->findData(stored);
    if (at < 0) {
        m_sources->addItem(stored, stored);
        at = m_sources->count() - 1;
    }
    m_sources->setCurrentIndex(at);
    m_filling = false;
}

} // namespace practice
