#include "DrillChecks.h"
#include "LabelInk.h"
#include "ProcessStats.h"

#include "drill/SolvaretView.h"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace reliability {

namespace fs = std::filesystem;

namespace {
bool Dark(const QImage& image, int x, int y) {
    return image.valid(x, y) && qGray(image.pixel(x, y)) < 96;
}
} // namespace

bool NoteheadDrawn(const QImage& surface, int note) {
    // Rows 4n - 2 .. 4n + 2 of the centre column, away from the tick the note may sit on.
    for (int y = 4 * note - 2; y <= 4 * note + 2; ++y)
        if (y != 4 * note && !Dark(surface, 44, y))
            return false;
    return true;
}

bool LabelDrawn(const QImage& surface) {
    return !pixels::LabelInk(surface).empty();
}

int OpenDescriptors() {
    return Descriptors(getpid());
}

SampleFolder::SampleFolder() : m_old(fs::current_path()) {
    std::string pattern = (fs::temp_directory_path() / "solvaret-samples-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_dir = pattern;
    fs::copy(m_old / "Data", m_dir / "Data");
    fs::current_path(m_dir);
}

SampleFolder::~SampleFolder() {
    fs::current_path(m_old);
    std::error_code ignored;
    fs::permissions(m_dir / "Data", fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(m_dir, ignored);
}

} // namespace reliability
