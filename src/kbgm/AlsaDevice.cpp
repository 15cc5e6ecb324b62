#include "AlsaDevice.h"

#include <alsa/asoundlib.h>

#include <cstring>

namespace kbgm {
namespace {

// A chain of devices longer than this is not followed further.
constexpr int kMostSlaves = 8;

bool isServerPlugin(snd_config_t* definition) {
    snd_config_t* type = nullptr;
    const char* name = nullptr;
    if (snd_config_search(definition, "type", &type) < 0 || snd_config_get_string(type, &name) < 0)
        return false;
    return std::strcmp(name, "pulse") == 0 || std::strcmp(name, "pipewire") == 0;
}

bool throughServer(snd_config_t* top, snd_config_t* definition, int depth);

// A device by name, its arguments expanded.
bool namedThroughServer(snd_config_t* top, const char* name, int depth) {
    snd_config_t* definition = nullptr;
    if (snd_config_search_definition(top, "pcm", name, &definition) < 0)
        return false;
    const bool result = throughServer(top, definition, depth);
    snd_config_delete(definition);
    return result;
}

// A device is defined by another one's name ("pulse", "plughw:0") or by a compound of its
// own; one that stands on another (plug, dmix, rate ...) names that as its slave.
bool throughServer(snd_config_t* top, snd_config_t* definition, int depth) {
    if (depth > kMostSlaves)
        return false;
    const char* name = nullptr;
    if (snd_config_get_string(definition, &name) >= 0)
        return namedThroughServer(top, name, depth + 1);
    if (snd_config_get_type(definition) != SND_CONFIG_TYPE_COMPOUND)
        return false;
    if (isServerPlugin(definition))
        return true;
    snd_config_t* slave = nullptr;
    return snd_config_search(definition, "slave.pcm", &slave) >= 0 &&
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
