#pragma once
// Connects the SWF player to the engine once: the file opener, command and
// log callbacks, the render handler of the graphics device, the sound
// handler, and the player through which movies load. The UI manager owns the
// one driver and makes it again after every device reset.
#include <string>

#include "gameswf/gameswf.h"

namespace flash {

// SWF files are read from disk by the player's own file object: they never
// come from a pack archive.
tu_file* FileOpenerCallback(const char* path);
// Movie commands have no meaning in the engine; they are only logged.
void FsCommandCallback(gameswf::character* movie, const char* command, const char* argument);
void LogCallback(bool error, const char* message);

class FlashDriver {
public:
    FlashDriver();
    ~FlashDriver();
    FlashDriver(const FlashDriver&) = delete;
    FlashDriver& operator=(const FlashDriver&) = delete;

    void Init();
    // The driver made last and still alive (the UI manager's), or null:
    // movies load through it.
    static FlashDriver* GetCurrent();
    // Null without a player or when the player cannot load the file.
    gameswf::root* LoadMovie(const std::string& name);

private:
    gameswf::sound_handler* m_pSoundHandler;
    gameswf::render_handler* m_pRenderHandler;
    gameswf::smart_ptr<gameswf::player> m_pPlayer;
};

}  // namespace flash
