// The application's life: construction, start-up in its fixed order, one
// frame per tick, and the ordered shutdown.
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "application/game_app.h"
#include "application/game_rms.h"
#include "application/game_script.h"
#include "application/window_handler.h"
#include "audio/audio.h"
#include "camera/abstract_camera.h"
#include "console/console.h"
#include "editor/editor_dialogs.h"
#include "font/font_manager.h"
#include "gameflow/game_flow_manager.h"
#include "gameflow/ui_popup_animations.h"
#include "gameflow/ui_popup_manager.h"
#include "graphics/graphics_util.h"
#include "lang/tables/strman.h"
#include "lang/tables/swear_filter.h"
#include "luaplus/exit.h"
#include "script/scripthelper.h"
#include "ui/sprite_set.h"
#include "ui/ui_manager.h"
#include "ui/ui_progress.h"
#include "util/file_io.h"
#include "util/frame_scope.h"
#include "util/frame_timer.h"
#include "util/log.h"
#include "util/profiler.h"
#include "util/system_error.h"

namespace {

// A Lua string literal holding exactly `text`: the language comes from the
// save file, and a save must not be able to run code through it.
std::string LuaQuoted(const std::string& text)
{
    std::string out = "'";
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\'': out += "\\'"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default:
            if (byte < 32 || byte == 127) {
                char escaped[8];
                std::snprintf(escaped, sizeof(escaped), "\\%03u", byte);
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out + "'";
}

// The save's name when nothing else is given, or the given one is refused.
const char* const DEFAULT_SAVE_FILE = "fennlow";

// Whether a save's name names one file inside the save folder: nothing that
// leads out of it (a folder separator of either kind, "..", a drive or a
// stream after a colon) and nothing that names no file at all.
bool IsPlainFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of(std::string("/\\:\0", 4)) == std::string::npos;
}

// What the settings file gives that the game cannot use, as said of the
// file ("it holds no table Config", "its Config.Fullscreen is a string, not
// true or false"); empty when it gives nothing wrong. `wholeFile`: the game
// uses none of it. `keys` receives the settings whose value is unused.
std::string CheckConfig(script::StateHolder& config, bool& wholeFile, std::vector<std::string>& keys)
{
    LuaPlus::LuaState* state = config.GetState();
    wholeFile = true;
    if (!state) return "it did not load";
    // One read of the whole table, on a budget of its own.
    state->SetReadBudget(script::READ_BUDGET);
    const LuaPlus::LuaObject table = script::GetGlobal(state, "Config");
    if (!script::ReadWithinBudget(state)) return "reading it ran out of its " + script::DescribeReadBudget(state);
    if (table.IsNil()) return "it holds no table Config";
    if (!table.IsTable()) return std::string("its Config is a ") + table.TypeName() + ", not a table";
    wholeFile = false;
    struct Setting {
        const char* key;
        int type;
        const char* kind;
    };
    const Setting settings[] = {{"SaveFile", LUA_TSTRING, "a text"},
                                {"ForceLang", LUA_TBOOLEAN, "true or false"},
                                {"Fullscreen", LUA_TBOOLEAN, "true or false"}};
    std::string fault;
    for (const Setting& setting : settings) {
        const LuaPlus::LuaObject value = script::GetField(table, setting.key);
        std::string why;
        if (!value.IsNil() && value.Type() != setting.type)
            why = std::string("its Config.") + setting.key + " is a " + value.TypeName() + ", not " + setting.kind;
        else if (setting.type == LUA_TSTRING && value.IsString()) {
            const std::string text = script::ToString(value, "");
            if (!script::ReadWithinBudget(state)) {
                // The cut text names no save: the whole file fails.
                wholeFile = true;
                return "reading it ran out of its " + script::DescribeReadBudget(state);
            }
            if (!IsPlainFileName(text))
                why = std::string("its Config.") + setting.key + " \"" + text +
                      "\" is not a file inside the save folder";
        }
        if (why.empty()) continue;
        keys.push_back(setting.key);
        fault += (fault.empty() ? "" : ", and ") + why;
    }
    return fault;
}

// The table of the language when it exists, else the English one.
void LoadStringTable(const GameApp& app, const std::string& language)
{
    const std::string path = app.GetLocalizationPath(language);
    lang::StrMan::Instance().Load(util::FileExists(path) ? path : app.GetLocalizationPath("english"));
}

// The level editor's file dialogs go through the game's script object, so
// they leave full screen around them as the script's own dialogs do.
std::string ScriptSaveDialog(const std::string& defaultExtension, const std::string& title, const std::string& folder)
{
    GameScript* script = ::GetScript();
    return script ? script->GetSaveFileEx(defaultExtension, title, folder, std::string()) : std::string();
}

std::string ScriptOpenDialog(const std::string& defaultExtension, const std::string& title, const std::string& folder)
{
    GameScript* script = ::GetScript();
    return script ? script->GetOpenFileEx(defaultExtension, title, folder, std::string()) : std::string();
}

// os.exit from a script of the running game ends the process at once, with
// its code, once the kit has closed the state if asked. exit()'s handlers
// would run with the game still standing: the software renderer's own
// joins its threads, and with a frame still in their hands some wait at a
// barrier for others that saw the exit first, for ever; and the engine's
// singletons would go in whatever order they were made (the game's states
// would reach a keyboard already gone), where a quit takes them down in
// order (Shutdown). The log is closed first, so it keeps its last lines;
// the save is what the game last wrote.
void EndGameProcess(int status)
{
    util::Log::Instance().Close();
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace

GameApp::GameApp(WindowHandler* handler, void*, const std::string& logFile) : m_pHandler(handler), m_OwnsHandler(true)
{
    g_pApp = this;
    assert(handler && "No valid window handler!");
    // Virtual calls do not reach a game's overrides yet: this class's own
    // path is used, as the constructor runs before the game's part exists.
    if (m_pHandler) {
        const std::string language = m_pHandler->GetUserLanguage();
        const std::string path = GameApp::GetLocalizationPath(language);
        lang::StrMan::Instance().Load(util::FileExists(path) ? path : GameApp::GetLocalizationPath("english"));
    }
    util::Log& log = util::Log::Instance();
    const bool logged = log.Open(logFile, false);
    log.SetAutoFlush(true).SetShowLocation(true);
    if (logged)
        LOG_MSG(util::MSG_INIT) << "Logfile created";
    else
        LOG_MSG(util::MSG_WARNING) << "Logfile refused: " << log.GetOpenFailure();
}

GameApp::GameApp(WindowHandler* handler) : m_pHandler(handler) { g_pApp = this; }

GameApp::~GameApp()
{
    // The UI manager outlives the application: its loading hook must not
    // keep a pointer to it.
    if (m_LoadingHookInstalled) ui::GetUIMan().SetLoadingCallback(nullptr, nullptr);
    if (m_OwnsHandler) delete m_pHandler;
    m_pHandler = nullptr;
    if (g_pApp == this) g_pApp = nullptr;
}

bool GameApp::Init()
{
    LuaPlus::SetExitHandler(&EndGameProcess);
    CreateScript();
    editor::SetFileDialogs(&ScriptSaveDialog, &ScriptOpenDialog);
    PreStartUp();
    if (!OnStartUp()) return false;
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    console::GetConsole().CallHook("ReloadGame()");
    PostStartUp();
    // Stays installed: any later load that reports steps draws loading
    // frames with the same counter.
    ui::GetUIMan().SetLoadingCallback(&GameApp::OnLoadingStep, this);
    m_LoadingHookInstalled = true;
    LoadContent();
    if (m_pLoadingPanel) m_pLoadingPanel->SetIsVisible(false);
    return true;
}

void GameApp::OnLoadingStep(void* user) { LoadingCallback(static_cast<GameApp*>(user)); }

bool GameApp::OnStartUp()
{
    LoadConfig("config.ini");
    if (m_pRMS) m_Fullscreen = m_pRMS->IsUseFullscreenEnabled();

    if (!Graphics::Instance()) {
        if (!m_pHandler || !m_pHandler->InitGraphics()) return false;
        if (!InitGraphics()) return false;
    }
    util::ReportPendingSystemError();

    std::string language = m_pHandler ? m_pHandler->GetUserLanguage() : GetDefaultLanguage();
    if (m_pRMS) {
        language = m_pRMS->GetLanguage();
        if (language.empty()) language = "english";
    }

    LOG_MSG(util::MSG_INIT) << "Input initializes";
    InitInput();
    if (IsQuitting()) return false;
    PostInitInput();

    console::Console& console = console::GetConsole();
    console.Init("scripts/console.lua", "verdana");
    assert(m_pScript && "m_pScript");
    if (console.GetState()) GameScript::RegisterLua(console.GetState()->GetCState());
    LOG_MSG(util::MSG_INIT) << "Console initialized";

    if (m_pRMS) {
        console.CallHook("OnStartUp()");
        console.CallHook("SetupLanguage(" + LuaQuoted(language) + ")");
    }

    lang::SwearFilter::Instance().Load("scripts/swear.lua");
    ui::SpriteSet::Instance().LoadSet("ui_img/loadingsprites.lua", true);
    m_pLoadingPanel = ui::GetUIMan().AddPanel("ui/loading.ui");
    if (m_pLoadingPanel) {
        m_pLoadingProgress = dynamic_cast<ui::UIProgress*>(m_pLoadingPanel->GetWidgetByName("LoadingProgress"));
    }

    m_pCamera = new camera::FbCamera(math::Vec3(0.0f, 0.0f, 0.0f), math::Vec3(0.0f, 0.0f, 1.0f),
                                     math::Vec3(0.0f, 1.0f, 0.0f), 60.0f, 1.0f, math::Vec2(1.0f, 5000.0f));
    m_pCamera->SetClearColor(PackColorARGB(0, 0, 0, 255));
    m_pCamera->LookAt(math::Vec3(0.0f, 20.0f, -20.0f), math::Vec3(0.0f, 0.0f, 0.0f), math::Vec3(0.0f, 1.0f, 0.0f));
    m_pCamera->SetPerspective(30.0f, 4.0f / 3.0f, math::Vec2(5.0f, 4000.0f));
    m_pCamera->Clear(true, true, true, 1.0f, 0);
    return true;
}

void GameApp::LoadConfig(const std::string& file)
{
    // A missing or broken file is logged by the holder; every key then
    // keeps its default.
    std::string configError;
    const bool configLoaded = m_Config.Load(file, &configError);
    m_SaveFileName = m_Config.GetString("Config", "SaveFile", DEFAULT_SAVE_FILE);
    // The store writes and replaces the file of this name, and moves an
    // unusable one aside: a name from the file must not reach a file of the
    // user's outside the save folder.
    if (!IsPlainFileName(m_SaveFileName)) {
        LOG_MSG(util::MSG_ERROR) << "The save file name \"" << m_SaveFileName << "\" of " << file
                                 << " is not a file inside the save folder; using \"" << DEFAULT_SAVE_FILE
                                 << "\"";
        m_SaveFileName = DEFAULT_SAVE_FILE;
    }

    m_pRMS = CreateRMS();
    if (m_pRMS) m_pRMS->Load();

    const bool forceLanguage = m_Config.GetBool("Config", "ForceLang", false);
    std::string language = m_pRMS ? m_pRMS->GetLanguage() : std::string();
    if ((forceLanguage || language.empty()) && m_pHandler) language = m_pHandler->GetUserLanguage();
    if (m_pRMS) m_pRMS->SetLanguage(language);
    LoadStringTable(*this, language);
    // Without its settings the game plays another save, often in another
    // display: to the player their progress looks gone.
    // A settings file the game cannot use whole, or a value of it of the
    // wrong kind, is said as well: the default in its place may be another
    // save or another display.
    bool wholeFile = true;
    std::vector<std::string> unused;
    const std::string configFault =
        configLoaded ? CheckConfig(m_Config, wholeFile, unused) : "did not load: " + configError;
    if (!configFault.empty()) {
        const bool fullscreen = m_pRMS && m_pRMS->IsUseFullscreenEnabled() && AllowFullscreen();
        const std::string display = fullscreen ? "full screen" : "a window";
        const std::string save = "the save \"" + m_SaveFileName + "\"";
        if (wholeFile) {
            script::ReportFileFault(file, configLoaded ? "did not load: " + configFault : configFault,
                                    "the game uses the default settings instead: " + save +
                                        " (not the one the file names), " + display);
        } else {
            std::string instead;
            for (const std::string& key : unused) {
                instead += instead.empty() ? "" : ", ";
                if (key == "SaveFile") instead += save;
                if (key == "ForceLang") instead += "the saved language, not the system's";
                if (key == "Fullscreen") instead += display;
            }
            script::ReportFileFault(file, "is not used whole: " + configFault,
                                    "the game uses the default in its place: " + instead);
        }
    }
}

bool GameApp::Tick()
{
    // Asked for by a script that the running frame (or a change of screen,
    // or a load of panels) called: ticking now would free or enter again what
    // the code under that script is using, so the screen is only drawn and
    // presented as it stands, and the game goes on where it was.
    if (util::FrameScope::IsOpen()) {
        if (util::FrameScope::FirstRefusal())
            LOG_MSG(util::MSG_WARNING)
                << "A frame was asked for while one runs: the screen is drawn as it stands, without a tick";
        if (!IsQuitting()) gameflow::GameFlowManager::Instance().DrawAsItStands();
        return !IsQuitting();
    }
    {
        util::FrameScope frame;
        const float delta = util::FrameTimer::Instance().GetDelta();
        if (m_pHandler) m_pHandler->PumpMessages(delta);
        if (!IsQuitting()) {
            util::Profiler::Instance().BeginFrame();
            util::FrameTimer::Instance().Update();
            gameflow::GameFlowManager::Instance().Tick();
            util::Profiler::Instance().EndFrame();
        }
        if (m_pHandler) m_pHandler->Idle();
    }
    // What the frame's scripts and input deleted goes now that nothing of it runs.
    ui::GetUIMan().DestroyPendingWidgets();
    return !IsQuitting();
}

bool GameApp::Shutdown()
{
    if (m_pHandler) m_pHandler->Shutdown();
    audio::Audio::Instance().StopAll();
    LOG_MSG(util::MSG_INIT) << "Server connection shutdown";
    gameflow::GameFlowManager::Instance().Shutdown();
    LOG_MSG(util::MSG_INIT) << "Gameflow manager shutdown";
    // The last save's outcome is the one that stands.
    auto saveOnExit = [this]() {
        if (!m_pRMS || !m_pRMS->IsLoaded() || !ShouldSaveOnExit()) return;
        m_pRMS->Save();
        m_ExitSaveFailure = m_pRMS->GetSaveFailure();
    };
    // The end of the game is saved before the console's state closes: the
    // finalizers that run there may end the process or never return. It is
    // saved again last, with whatever they changed.
    saveOnExit();
    // Closing the console's state runs the scripts' finalizers, which may
    // call anything of the engine: it closes while the fonts, the UI, the
    // screens and the device all stand. What the finalizers made goes with
    // the managers that follow; the screens they added go with a second
    // pass of the game flow's own shutdown.
    console::GetConsole().Shutdown();
    gameflow::GameFlowManager::Instance().Shutdown();
    LOG_MSG(util::MSG_INIT) << "Console shutdown";
    FontManager::Instance().Shutdown();
    LOG_MSG(util::MSG_INIT) << "Font manager shutdown";
    delete m_pCamera;
    m_pCamera = nullptr;
    ui::GetUIMan().Shutdown();
    m_pLoadingPanel = nullptr;
    m_pLoadingProgress = nullptr;
    // The panels went with the UI: the popups on them and the widgets bound
    // to popups and transitions go too, so no one keeps a freed widget (or
    // a callback into this application) for a game started after this one.
    gameflow::UIPopupManager::Instance().Clear();
    gameflow::TransitionManager& transitions = gameflow::GameFlowManager::Instance().GetTransitionManager();
    while (!transitions.GetWidgetTransitions().empty())
        transitions.UnregisterWidget(transitions.GetWidgetTransitions().front().m_pWidget);
    // No popup plays any more: the animations' state closes here, while the
    // exit handler is set, and is read again by a game started after this one.
    gameflow::UIPopupAnimations::Close();
    LOG_MSG(util::MSG_INIT) << "UI shutdown";
    Graphics::Destroy();
    LOG_MSG(util::MSG_INIT) << "Graphics shutdown";
    editor::SetFileDialogs(nullptr, nullptr);
    delete m_pScript;
    m_pScript = nullptr;
    saveOnExit();
    delete m_pRMS;
    m_pRMS = nullptr;
    // Every state the game opened closes before the exit handler goes, the
    // config's last: a finalizer of any of them may call os.exit, which must
    // end the process the game's way, never exit() from within the exit()
    // that destroys what outlives the game.
    m_Config.Unload();
    LuaPlus::SetExitHandler(nullptr);
    return true;
}

void GameApp::PumpLoading(int) { ui::GetUIMan().RunLoadingCallback(); }

bool GameApp::Quit()
{
    if (m_pHandler) m_pHandler->Quit();
    return true;
}

bool GameApp::ResetDevice()
{
    if (m_pHandler) m_pHandler->ResetDevice();
    return true;
}

bool GameApp::IsCheating() { return m_pRMS ? m_pRMS->IsCheating() : true; }

std::string GameApp::GetLocalizationPath(const std::string& language) const
{
    return "localization/" + language + ".bin";
}

std::string GameApp::GetDefaultLanguage() const { return "english"; }

bool GameApp::IsQuitting() { return m_pHandler && m_pHandler->IsQuitting(); }

GameScript* GameApp::CreateScript()
{
    m_pScript = new GameScript();
    return m_pScript;
}

GameRMS* GameApp::CreateRMS() { return new GameRMS(); }

bool GameApp::ReleaseDevice()
{
    if (Graphics* graphics = Graphics::Instance()) graphics->ReleaseDevice();
    return true;
}
