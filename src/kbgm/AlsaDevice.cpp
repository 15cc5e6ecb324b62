#include "AlsaDevice.h"

#include <alsa/asoundlib.h>

#include <cstring>

namespace kbgm {
namespace {

// Devices that stand on other devices (plug, dmix, rate ...) name them as their slave; a chain
// longer than this is not followed further.
constexpr int kMostSlaves = 8;

bool isServerPlugin(snd_config_t* definition) {
    snd_config_t* type = nullptr;
    const char* name = nullptr;
    if (snd_config_search(definition, "type", &type) < 0 || snd_config_get_string(type, &name) < 0)
        return false;
    return std::strcmp(name, "pulse") == 0 || std::strcmp(name, "pipewire") == 0;
}

bool throughServer(snd_config_t* top, snd_config_t* definition, int depth);

// A device by name ("default", "plughw:0" ...), its arguments expanded.
bool namedThroughServer(snd_config_t* top, const char* name, int depth) {
    snd_config_t* definition = nullptr;
    if (snd_config_search_definition(top, "pcm", name, &definition) < 0)
        return false;
    const bool result = throughServer(top, definition, depth);
    snd_config_delete(definition);
    return result;
}

bool throughServer(snd_config_t* top, snd_config_t* definition, int depth) {
    if (isServerPlugin(definition))
        return true;
    snd_config_t* slave = nullptr;
    if (depth >= kMostSlaves || snd_config_search(definition, "slave.pcm", &slave) < 0)
        return false;
    // The slave is either another device's name or a definition of its own.
    const char* name = nullptr;
    if (snd_config_get_string(slave, &name) >= 0)
        return namedThroughServer(top, name, depth + 1);
    return snd_config_get_type(slave) == SND_CONFIG_TYPE_COMPOUND &&
           throughServer(top, slave, depth + 1);
}

} // namespace

bool playsThroughSoundServer(const std::string& name) {
    snd_config_t* top = nullptr;
    if (snd_config_update_ref(&top) < 0)
        return false;
    const bool result = namedThroughServer(top, name.c_str(), 0);
    snd_config_unref(top);
    return result;
}

} // namespace kbgm
