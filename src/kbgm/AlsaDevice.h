// What ALSA's configuration makes of a playback device.
#pragma once

#include <string>

namespace kbgm {

// Whether the PCM device `name` is, or plays through, the ALSA plugin of a sound server
// (PulseAudio's "pulse", PipeWire's "pipewire"), by its definition in ALSA's configuration
// and the slaves it names. False when the device has no definition.
bool playsThroughSoundServer(const std::string& name);

} // namespace kbgm
