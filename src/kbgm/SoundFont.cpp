/*
 * Tries candidate paths in order of preference and returns the first that FluidSynth recognises as
 * a SoundFont; nothing is loaded here.
 */
#include "SoundFont.h"

#include <cstdlib>

namespace kbgm {

std::optional<std::string> findSoundFont(fluid_settings_t* settings) {
    // An empty variable counts as unset. A set one is final: a bad path ends the search instead of
    // falling back.
    if (const char* chosen = std::getenv("SOLVARET_SOUNDFONT"); chosen && *chosen) {
        if (fluid_is_soundfont(chosen))
            return std::string(chosen);
        return std::nullopt;
    }
    char* builtIn = nullptr;
    if (fluid_settings_dupstr(settings, "synth.default-soundfont", &builtIn) == FLUID_OK &&
        builtIn) {
        // Copied so that FluidSynth's string can be freed at once, whether or not the path proves
        // usable.
        std::string path(builtIn);
        fluid_free(builtIn);
        if (fluid_is_soundfont(path.c_str()))
            return path;
    }
    static const char* const kStandardPlaces[] = {
        "/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
        "/usr/share/soundfonts/default.sf2",    "/usr/share/soundfonts/FluidR3_GM.sf2",
        "/usr/share/sounds/sf3/default-GM.sf3", "/usr/share/sounds/sf3/MuseScore_General.sf3",
        "/usr/share/sounds/sf2/TimGM6mb.sf2",   "/usr/local/share/soundfonts/default.sf2",
    };
    for (const char* path : kStandardPlaces) {
        if (fluid_is_soundfont(path))
            return std::string(path);
    }
    return std::nullopt;
}

} // namespace kbgm
