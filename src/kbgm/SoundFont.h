// Choice of the General MIDI SoundFont.
#pragma once

#include <fluidsynth.h>

#include <optional>
#include <string>

namespace kbgm {

// The SoundFont to load: the file named by SOLVARET_SOUNDFONT when that is set (nothing when
// it is not a SoundFont), else FluidSynth's synth.default-soundfont, else the first SoundFont
// in the standard places.
std::optional<std::string> findSoundFont(fluid_settings_t* settings);

} // namespace kbgm
