// The record window's row for the microphone: the source listened to (the server's default,
// or one of the sources it lists, remembered in the profile) and whether an answer in another
// octave counts.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;

namespace practice {

namespace listen {
class SourceList;
}

class ListenBox : public QWidget {
public:
    explicit ListenBox(QWidget* parent);
    ~ListenBox() override;

    // Runs after another source was chosen (and stored).
    void OnSourceChanged(std::function<void()> handler) { m_onSourceChanged = std::move(handler); }
    // Asks the server for its sources again.
    void RefreshSources();

    QComboBox* Sources() const { return m_sources; }
    QCheckBox* OctavesBox() const { return m_octaves; }

private:
    void Fill(const std::vector<std::string>& names, const std::vector<std::string>& labels);

    QComboBox* m_sources = nullptr;
    QCheckBox* m_octaves = nullptr;
    std::unique_ptr<listen::SourceList> m_list;
    std::function<void()> m_onSourceChanged;
    bool m_filling = false;
};

} // namespace practice
