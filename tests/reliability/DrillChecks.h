// What the reliability tests ask of the drill view's picture and of the process.
#pragma once

#include <QImage>

#include <filesystem>

namespace reliability {

// The notehead of note number n (centre column 44, row 4n) is drawn.
bool NoteheadDrawn(const QImage& surface, int note);
// Something is drawn in the label rectangle.
bool LabelDrawn(const QImage& surface);
// Open file descriptors of this process.
int OpenDescriptors();

// A copy of the build tree's Data folder in a fresh folder, made the current directory for as
// long as the object lives.
class SampleFolder {
public:
    SampleFolder();
    ~SampleFolder();
    std::filesystem::path Data() const { return m_dir / "Data"; }

private:
    std::filesystem::path m_old;
    std::filesystem::path m_dir;
};

} // namespace reliability
