/*
 * Wires the SWF player's global hooks to the engine and keeps one pointer to the driver made last.
 * LoadMovie gives null until Init has run, since the player is created at its very end, after the
 * callbacks and both handlers are in place. The driver owns the two handlers and deletes them
 * itself.
 */
#include "flash/flash_driver.h"

#include "flash/dx8_flash_driver.h"
#include "flash/gameswf_sound_handler_bass.h"
#include "graphics/dx8_graphics.h"
#include "util/log.h"

namespace flash {

namespace {

FlashDriver* s_pCurrent = nullptr;

// The handler travels through the graphics class as void*, so Init has to cast it back to
// render_handler*, the very type converted here.
void* CreateD3DRenderHandler(IDirect3DDevice8* device) { return gameswf::create_render_handler_d3d(device); }

}  // namespace

tu_file* FileOpenerCallback(const char* path) { return new tu_file(path, "rb"); }

void FsCommandCallback(gameswf::character*, const char* command, const char* argument)
{
    LOG_MSG(util::MSG_COMMENT) << "fs_callback: '";
    LOG_MSG(util::MSG_COMMENT) << "   Command  : " << (command ? command : "");
    LOG_MSG(util::MSG_COMMENT) << "   Argument : " << (argument ? argument : "");
}

void LogCallback(bool error, const char* message)
{
    if (!message) return;
    LOG_MSG(error ? util::MSG_ERROR : util::MSG_COMMENT) << message;
}

FlashDriver::FlashDriver() : m_pSoundHandler(nullptr), m_pRenderHandler(nullptr) { s_pCurrent = this; }

FlashDriver::~FlashDriver()
{
    // A newer driver may already have put itself here, and its pointer must survive the end of the
    // older one.
    if (s_pCurrent == this) s_pCurrent = nullptr;
    // Taken out of the player before they go, so it never holds a freed handler.
    gameswf::set_render_handler(nullptr);
    gameswf::set_sound_handler(nullptr);
    delete m_pSoundHandler;
    m_pSoundHandler = nullptr;
    delete m_pRenderHandler;
    m_pRenderHandler = nullptr;
    m_pPlayer = nullptr;
}

void FlashDriver::Init()
{
    gameswf::register_file_opener_callback(FileOpenerCallback);
    gameswf::register_fscommand_callback(FsCommandCallback);
    gameswf::register_log_callback(LogCallback);
    // Registered first, because the graphics object makes the handler through this factory.
    Dx8Graphics::SetFlashRenderHandlerFactory(&CreateD3DRenderHandler);
    Graphics* graphics = Graphics::Instance();
    m_pRenderHandler = graphics ? static_cast<gameswf::render_handler*>(graphics->CreateFlashRenderHandler()) : nullptr;
    m_pSoundHandler = gameswf::create_sound_handler_bass();
    gameswf::set_render_handler(m_pRenderHandler);
    gameswf::set_sound_handler(m_pSoundHandler);
    // Without a graphics object the handler stays null, and the player is still made.
    if (m_pRenderHandler) {
        m_pRenderHandler->open();
        m_pRenderHandler->set_antialiased(true);
    }
    m_pPlayer = new gameswf::player();
}

FlashDriver* FlashDriver::GetCurrent() { return s_pCurrent; }

gameswf::root* FlashDriver::LoadMovie(const std::string& name)
{
    if (!m_pPlayer) return nullptr;
    return m_pPlayer->load_file(name.c_str());
}

}  // namespace flash
