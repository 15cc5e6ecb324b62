// Standard notation in the drill view: the chosen range picked at random (a new key every 12
// notes when asked), drawn by the notation painter, sounded from one sample per MIDI pitch
// ("Data\p060.mid" and so on, loaded the first time it is turned on), labelled as written.
#pragma once

#include "drill/NoteTable.h"
#include "drill/StaffNotation.h"
#include "practice/notation/NotationPainter.h"
#include "practice/notation/NotationSettings.h"

#include <array>
#include <cstdint>
#include <string>

namespace notation {

// A note as answer mode judges and records it, written on the clef in the key.
drill::WrittenNote WrittenOf(const Note& note, Clef clef, int key);

class StaffNotation : public drill::CStaffNotation {
public:
    explicit StaffNotation(CWnd& view);
    ~StaffNotation() override;

    bool IsOn() const override { return m_settings.on; }
    bool LoadSettings() override;
    void ShowDialog() override;
    void PickNote(const drill::WrittenWeight& weight) override;
    drill::WrittenRange Range() const override;
    drill::WrittenNote Written() const override;
    void Draw(CDC* pDC, bool note) override;
    const NoteEntry& Row() const override { return m_row; }
    void DrawLabel(CDC* pDC, const char* label, const char* secondLine) override;

    // For tests: the note shown now and the key it is read in.
    const Note& Shown() const { return m_note; }
    int Key() const { return m_picker.Key(); }
    const Settings& Current() const { return m_settings; }
    const Layout& LastLayout() const { return m_layout; }
    void SeedPicker(unsigned seed) { m_picker = Picker(seed); }

private:
    void Show(const Note& note);
    void LoadSamples();

    CWnd& m_view;
    Settings m_settings;
    Picker m_picker;
    Note m_note;
    NoteEntry m_row{};
    Layout m_layout; // of the last repaint: where its label goes
    // One handle per sounding key from kLowestSounding; 0 until loaded.
    std::array<std::uint32_t, kHighestSounding - kLowestSounding + 1> m_sounds{};
    bool m_loaded = false;
};

} // namespace notation
