// Reaches into libvlccore: the outline colour is a process-wide option that applies to every
// text renderer made afterwards, and a player's audio output can be set back to the engine's
// own choice, neither of which libvlc's public interface can do.
#include <atomic>
#include <cstdlib>

#include <vlc/vlc.h>
#include <vlc_common.h>
#include <vlc_configuration.h>
#include <vlc_variables.h>

#include "engine/Engine.h"

namespace engine {
namespace {

std::atomic<int> lastIndex{0xFFFFFF};

struct Stroke {
    int rgb;
    int opacity;
};

// The renderer's outline table; any index outside it draws the default, opaque black.
Stroke strokeOf(int index) {
    switch (index) {
    case 0: return {0x000000, 0};  // transparent: no visible outline
    case 1: return {0x000000, 255};
    case 2: return {0xFFFFFF, 255};
    case 3: return {0xFF0000, 255};
    case 4: return {0xFFFF00, 255};
    case 5: return {0x00FF00, 255};
    case 6: return {0x800080, 255};
    case 7: return {0x00FFFF, 255};
    case 8: return {0x0000FF, 255};
    default: return {0x000000, 255};
    }
}

}  // namespace

void Engine::putOutlineColor(libvlc_media_player_t* object, int index) {
    if (index < 0) index = 0;
    if (index > 0xFFFFFF) index = 0xFFFFFF;
    lastIndex = index;
    Stroke s = strokeOf(index);
    // A libvlc player is a libvlccore object; config_PutInt only names it in its warnings.
    vlc_object_t* obj = reinterpret_cast<vlc_object_t*>(object);
    config_PutInt(obj, "freetype-outline-color", s.rgb);
    config_PutInt(obj, "freetype-outline-opacity", s.opacity);
}

int Engine::outlineColor() { return lastIndex; }

// libvlc's own setter takes one module that exists and forbids every other ("name,none"); the
// player's "aout" variable takes any list, the empty one for libvlc's own choice.
std::string Engine::playerAudioOutput(libvlc_media_player_t* player) {
    char* value = var_GetString(reinterpret_cast<vlc_object_t*>(player), "aout");
    std::string modules = value ? value : "";
    free(value);
    return modules;
}

void Engine::setPlayerAudioOutput(libvlc_media_player_t* player, const std::string& modules) {
    var_SetString(reinterpret_cast<vlc_object_t*>(player), "aout", modules.c_str());
}

}  // namespace engine
