// Start-up and shutdown of a game: their order, the configuration and the
// languages it chooses, the console's start, and the script functions that
// end a game.
#include "shell_fixture.h"

#include <fstream>
#include <iterator>

#include "console/console.h"
#include "support/bcol_writer.h"
#include "lang/lang_util.h"
#include "lang/tables/strman.h"
#include "ui/ui_widget.h"

namespace shelltest {
namespace {

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The positions of the texts in the log file, each after the one before;
// npos for a text missing or out of order.
bool InOrder(const std::string& log, const std::vector<std::string>& texts, std::string& missing)
{
    size_t at = 0;
    for (const std::string& text : texts) {
        const size_t found = log.find(text, at);
        if (found == std::string::npos) {
            missing = text;
            return false;
        }
        at = found + text.size();
    }
    return true;
}

TEST_F(ShellTest, StartsAndShutsDownInTheirOrder)
{
    ASSERT_TRUE(Start());
    EXPECT_NE(m_pGame->GetCamera(), nullptr);
    EXPECT_NE(m_pGame->GetScript(), nullptr);
    ASSERT_NE(m_pGame->GetLoadingPanel(), nullptr);
    EXPECT_FALSE(m_pGame->GetLoadingPanel()->IsVisible());
    EXPECT_NE(m_pGame->GetLoadingProgress(), nullptr);
    Stop();

    const std::string log = ReadText(m_Dir + "/shell.log");
    std::string missing;
    EXPECT_TRUE(InOrder(log, {"Logfile created", "LUA Script loaded from config.ini", "Input initializes",
                              "LUA Script loaded from scripts/console.lua", "Console initialized",
                              "Sample game: console ready", "Sample game: language english",
                              "LUA Script loaded from scripts/swear.lua",
                              "LUA Script loaded from ui_img/loadingsprites.lua", "ui/loading.ui",
                              "Sample game: reload", "Server connection shutdown  [MSG_INIT]",
                              "Gameflow manager shutdown  [MSG_INIT]", "Console shutdown  [MSG_INIT]",
                              "Font manager shutdown  [MSG_INIT]", "UI shutdown  [MSG_INIT]",
                              "Graphics shutdown  [MSG_INIT]"},
                        missing))
        << "missing or out of order: " << missing;
    // Saved at shutdown as quitting does.
    EXPECT_EQ(SaveBytes().size(), GameRMS::IMAGE_SIZE);
}

TEST_F(ShellTest, AFailingDeviceEndsStartUpWithTheBox)
{
    for (DWORD processing : {D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DCREATE_MIXED_VERTEXPROCESSING,
                             D3DCREATE_SOFTWARE_VERTEXPROCESSING}) {
        d3d8::FailCreateDevice(D3DDEVTYPE_HAL, processing);
    }
    EXPECT_FALSE(Start());
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text,
              "We had a problem initializing the window. It looks like we won't be able to start the game. ");
    EXPECT_EQ(Boxes()[0].caption, "Unable to init DX8");
    EXPECT_FALSE(logcap::Has("Input initializes"));
}

// The language a start chooses: the saved one, the user's one (LANGUAGE) when
// the save has none or the config forces it, and the English table for a
// language that has no table while the store keeps the language asked for.
struct LanguageCase {
    const char* name;
    const char* saved;  // null: a fresh save
    bool forceLang;
    const char* stored;
    const char16_t* yes;  // the text of "YES" afterwards
};

class StartLanguage : public ShellTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(StartLanguage, ComesFromTheSaveTheUserOrTheConfig)
{
    const LanguageCase& c = GetParam();
    lang_test::BcolWriter german;
    german.Record(u"YES", u"Ja").Record(u"NO", u"Nein");
    std::ofstream(m_Dir + "/data/localization/german.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(german.Bytes().data()),
               static_cast<std::streamsize>(german.Bytes().size()));
    AppendFile("config.ini", c.forceLang ? "\nConfig.ForceLang = true\n" : "\n");
    setenv("LANGUAGE", "de", 1);
    if (c.saved) {
        ASSERT_TRUE(Start());
        m_pGame->GetRMS()->SetLanguage(c.saved);
        Stop();
    }
    ASSERT_TRUE(Start());
    EXPECT_EQ(m_pGame->GetRMS()->GetLanguage(), c.stored);
    EXPECT_EQ(lang::StrMan::Instance().GetString("YES"), c.yes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartLanguage,
    ::testing::Values(LanguageCase{"FreshSaveTakesTheUsers", nullptr, false, "german", u"Ja"},
                      LanguageCase{"SavedWins", "english", false, "english", u"Yes"},
                      LanguageCase{"ForceLangTakesTheUsers", "english", true, "german", u"Ja"},
                      LanguageCase{"NoTableFallsBackToEnglish", "french", false, "french", u"Yes"}),
    [](const ::testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.name); });

// The save's name from config.ini: a name that leads out of the save folder
// or names no file is refused with a log line naming it, and the default
// name is used; a file of the user's where the name led stays as it was.
struct SaveNameCase {
    const char* name;
    const char* saveFile;
    const char* victim;  // where the name leads, from the test's folder; null: nowhere of the user's
    bool taken;
};

class SaveName : public ShellTest, public ::testing::WithParamInterface<SaveNameCase> {};

TEST_P(SaveName, NamesAFileInsideTheSaveFolderOrTheDefaultIsUsed)
{
    namespace fs = std::filesystem;
    const SaveNameCase& c = GetParam();
    const std::string folder = m_Dir + "/save/Fennlow/";
    const std::string mine = "the user's own file\n";
    if (c.victim) {
        fs::create_directories(fs::path(m_Dir + "/" + c.victim).parent_path());
        std::ofstream(m_Dir + "/" + c.victim, std::ios::binary) << mine;
    }
    AppendFile("config.ini", std::string("\nConfig.SaveFile = [==[") + c.saveFile + "]==]\n");
    ASSERT_TRUE(Start());
    Stop();

    if (c.victim) {
        // Compared whole, not printed: a save image in its place is 285542 bytes.
        EXPECT_TRUE(ReadText(m_Dir + "/" + c.victim) == mine) << "the user's file was changed";
        EXPECT_FALSE(fs::exists(m_Dir + "/" + c.victim + ".bak"));
    }
    EXPECT_TRUE(Boxes().empty());
    const std::string refusal = std::string("The save file name \"") + c.saveFile +
                                "\" of config.ini is not a file inside the save folder; using \"fennlow\"  [MSG_ERROR]";
    EXPECT_EQ(logcap::Has(refusal), !c.taken) << logcap::Text();
    std::error_code error;
    EXPECT_EQ(fs::file_size(folder + (c.taken ? c.saveFile : "fennlow"), error), GameRMS::IMAGE_SIZE);
}

INSTANTIATE_TEST_SUITE_P(
    Names, SaveName,
    ::testing::Values(SaveNameCase{"OutOfTheUsersFolder", "../../victim.txt", "victim.txt", false},
                      SaveNameCase{"UpOne", "../x", "save/x", false},
                      SaveNameCase{"IntoAFolder", "a/b", "save/Fennlow/a/b", false},
                      SaveNameCase{"IntoAFolderByBackslash", "a\\b", "save/Fennlow/a/b", false},
                      SaveNameCase{"Absolute", "/abs", "save/Fennlow/abs", false},
                      SaveNameCase{"Drive", "C:x", "save/Fennlow/C:x", false},
                      SaveNameCase{"TheFolderAbove", "..", nullptr, false},
                      SaveNameCase{"Empty", "", nullptr, false},
                      SaveNameCase{"Plain", "plain.sav", nullptr, true}),
    [](const ::testing::TestParamInfo<SaveNameCase>& info) { return std::string(info.param.name); });

TEST_F(ShellTest, TheSavedLanguageReachesTheConsoleAsText)
{
    const std::string evil = "x'); os.exit(1) --";
    AppendFile("scripts/console.lua", "\nfunction SetupLanguage(lang) SeenLanguage = lang end\n");
    ASSERT_TRUE(Start());
    m_pGame->GetRMS()->SetLanguage(evil);
    Stop();

    ASSERT_TRUE(Start());
    EXPECT_EQ(ConsoleGlobal("SeenLanguage"), evil);
    EXPECT_EQ(m_pGame->GetRMS()->GetLanguage(), evil);
}

TEST_F(ShellTest, HardQuitGameSavesAndQuits)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Frame());
    GameRMS* store = m_pGame->GetRMS();
    const bool hints = store->IsHintsOn();
    store->SetHintsOn(!hints);
    console::GetConsole().Execute("HardQuitGame()");
    EXPECT_TRUE(m_pGame->IsQuitting());
    EXPECT_FALSE(Frame());
    const std::vector<uint8_t> bytes = SaveBytes();
    ASSERT_EQ(bytes.size(), GameRMS::IMAGE_SIZE);
    EXPECT_EQ(bytes[GameRMS::OFFSET_HINTS] != 0, !hints);
}

// Widgets taken out of their panels and never put back: what a script takes
// out (Widget:DeleteChild with false) has no owner the script could free it
// through, so the UI frees it when it shuts down; what engine code takes out
// stays the caller's. Either way each widget is freed once.
enum class Freed { AT_QUIT, BY_A_FRAME, NEVER };

struct TakenOutCase {
    const char* name;
    const char* script;  // run at the console on the main menu, holding the title in `c`; null: none
    bool byEngine;       // after the script, the engine takes the title out of its list
    Freed freed;
};

void PrintTo(const TakenOutCase& c, std::ostream* out) { *out << c.name; }

#define TAKE_OUT "c:GetParent():DeleteChild(c, false) "

const TakenOutCase TAKEN_OUT[] = {
    {"KeptOutByAScript", TAKE_OUT, false, Freed::AT_QUIT},
    // Put back (a rename lists a detached child again), it goes with its panel.
    {"PutBackByARename", TAKE_OUT "c:RenameWidget('Title2')", false, Freed::AT_QUIT},
    {"TakenOutAgainAfterARename", TAKE_OUT "c:RenameWidget('Title2') " TAKE_OUT, false, Freed::AT_QUIT},
    {"PutBackThenDeleted", TAKE_OUT "c:RenameWidget('Title2') c:GetParent():DeleteChild(c, true)", false,
     Freed::BY_A_FRAME},
    // Put back, it dies with its panel: the reload deletes the panel as it stood.
    {"PutBackThenItsPanelReloaded", TAKE_OUT "c:RenameWidget('Title2') GetUIMan():RefreshActive()", false,
     Freed::BY_A_FRAME},
    // What the engine takes out, even after a script had it out, is the engine's own.
    {"TakenOutByTheEngine", nullptr, true, Freed::NEVER},
    {"TakenOutByTheEngineAfterAScript", TAKE_OUT "c:RenameWidget('Title2')", true, Freed::NEVER},
};

class TakenOut : public ShellTest, public ::testing::WithParamInterface<TakenOutCase> {};

TEST_P(TakenOut, IsFreedOnceByTheUIAtQuitOrKeptByTheEngine)
{
    const TakenOutCase& c = GetParam();
    ASSERT_TRUE(StartWithScreens());
    ui::UIWidget* title = ui::GetUIMan().GetWidget("Title");
    ASSERT_NE(title, nullptr);
    const std::shared_ptr<const bool> life = title->GetLife();
    LuaPlus::LuaState* state = console::GetConsole().GetState();
    ASSERT_EQ(state->DoString("c = GetUIMan():GetWidget('Title')"), 0);
    if (c.script) {
        ASSERT_EQ(state->DoString(c.script), 0) << state->GetLastError();
    }
    if (c.byEngine) {
        ASSERT_NE(title->GetParent(), nullptr);
        ASSERT_TRUE(title->GetParent()->DeleteChild(title, false));
    }
    Frames(10);
    EXPECT_EQ(*life, c.freed != Freed::BY_A_FRAME);
    console::GetConsole().Execute("HardQuitGame()");
    EXPECT_FALSE(Frame());
    Stop();
    EXPECT_EQ(*life, c.freed == Freed::NEVER);
    // The engine's own, freed by its owner.
    if (*life) delete title;
}

INSTANTIATE_TEST_SUITE_P(Widgets, TakenOut, ::testing::ValuesIn(TAKEN_OUT),
                         [](const ::testing::TestParamInfo<TakenOutCase>& info) { return info.param.name; });

// The scripts' finalizers (__finalize) run while the game plays, whenever the
// collector takes a step, and as the console's Lua state closes at quit.
// Whatever engine function one calls, or error it raises, it reaches nothing
// freed, leaks nothing and costs neither the game nor its save: the
// finalizers of garbage run between a script's instructions, never inside
// an engine function handing back its result (a handle, a string) while the
// script loops over it; and at quit the managers still stand as the state
// closes, and free what the finalizers made as they shut down after it.
// Script text sent to the closing state itself is refused with a log line.
struct FinalizerCase {
    const char* name;
    const char* call;     // what the finalizer runs
    const char* refused;  // a log line the call leaves, or null
    bool atLoad = false;  // the object is made as the console's script loads, before the engine's classes
    // Run at the console after a few garbage objects with the same finalizer
    // are made; it loops over an engine function, or arms an exit script.
    const char* during = nullptr;
};

void PrintTo(const FinalizerCase& c, std::ostream* out) { *out << c.name; }

// A particle widget in `pw`, on a panel of its own.
#define PARTICLES "local pw = GetUIMan():AddPanel('ui/parts.ui'):GetWidgetByName('PW') "
// A title of 1,000 characters in `T`.
#define LONG_TITLE "T = GetUIMan():GetWidget('Title') T:SetText(string.rep('x', 1000)) "
#define RAISES "error('boom', 0)"

const FinalizerCase FINALIZERS[] = {
    {"AddsAPanel", "GetUIMan():AddPanel('ui/credits.ui')", nullptr},
    {"ShowsAndReloadsThePanels", "GetUIMan():GetPanel('GameUI'):SetIsVisible(true) GetUIMan():RefreshActive()", nullptr},
    {"AsksForAFrame", "ForceRedraw()", nullptr},
    {"MovesAWidget", "AddUIMove(GetUIMan():GetWidget('Title'), 0, 1, Vec4(0, 0, 0.5, 0.5), 'moved = 1')", nullptr},
    {"AddsAScreenAndGoesToIt", "AddGameScreen('Late', 'ui/credits.ui', '', '') GoState('Late', 0) ForceRedraw()",
     nullptr},
    {"TakesAWidgetOut", "local c = GetUIMan():GetWidget('Title') c:GetParent():DeleteChild(c, false)", nullptr},
    {"DeletesAWidget", "local c = GetUIMan():GetWidget('Title') c:GetParent():DeleteChild(c, true)", nullptr},
    // As in a frame, the frame it asks for is not run, and what it deleted
    // stays within its reach until the close is over.
    {"DeletesAWidgetAsksForAFrameAndReadsIt",
     "local c = GetUIMan():GetWidget('Title') c:GetParent():DeleteChild(c, true) ForceRedraw() c:SetText(c:GetName())",
     "A frame was asked for while one runs: the screen is drawn as it stands, without a tick"},
    {"ChangesTheFonts", "ResetFonts('scripts/fonts.lua', 'english') GetUIMan():AddPanel('ui/credits.ui')", nullptr},
    {"RunsAScriptThroughTheUI", "GetUIMan():ExecuteScript('late = 1')",
     "Script not run: the console's Lua state is closing: late = 1"},
    {"MadeBeforeTheEngineClassesAddsAPanel", "GetUIMan():AddPanel('ui/credits.ui')", nullptr, true},
    // The particle system being handed back is the one the finalizer replaces.
    {"ReplacesTheParticlesWhileTheyAreHandedBack", "GetUIMan():GetWidget('PW'):SetPartFile('effects/sparks.p2d')",
     nullptr, false, PARTICLES "for i = 1, 100000 do local s = pw:GetPartsys() end"},
    {"RaisesWhileATextIsHandedBack", RAISES, nullptr, false,
     LONG_TITLE "for i = 1, 20000 do pcall(T.GetText, T) end"},
    {"RaisesWhileAHandleIsHandedBack", RAISES, nullptr, false,
     "for i = 1, 100000 do pcall(GetUIMan().GetWidget, GetUIMan(), 'Title') end"},
    // The last screen's exit script leaves them as the game quits.
    {"RaisesAfterTheLastScreensExit", RAISES, nullptr, false,
     "function ArmTrap() for i = 1, 8 do Gc() end "
     "local t = {} for i = 1, 2^21 do t[i] = i end end "
     "AddGameScreen('Trap', 'ui/credits.ui', '', 'ArmTrap()') GoState('Trap', 0)"},
    // Whatever order classes, objects and finalizers were made in.
    {"MakesAClassMadeAfterItsObject", "local n = Late() LOG('made ', n.v)", nullptr, false,
     "class 'Late' function Late:__init() self.v = 7 end"},
    {"RaisesMakingHandlesBesideAClassReadingAGlobal",
     "for i = 1, 50 do local w = GetUIMan():GetWidget('Title') end " RAISES, nullptr, false,
     "class 'Reader' function Reader:__init() end function Reader:Get() return SOME_GLOBAL end READER = Reader()"},
    {"RaisesOverAnEngineClass", RAISES, nullptr, false,
     "class 'Pt' (Vec4) function Pt:__init() Vec4.__init(self, 1, 2, 3, 4) end "
     "function Pt:__finalize() error('boom', 0) end PT = Pt() "
     "local function One() local p = Pt() p = nil collectgarbage() end for i = 1, 200 do pcall(One) end"},
    // Each finalizer makes three more of its class, kept for close: they
    // are freed without their finalizers, and the game is saved.
    {"KeepsMakingMoreOfItsClass", "Keep() Keep() Keep()",
     "Finalizers at close made 3 script class instances with a __finalize: they are freed without it", true},
};

class FinalizerAtQuit : public ShellTest, public ::testing::WithParamInterface<FinalizerCase> {};

TEST_P(FinalizerAtQuit, IsSafeAndLeavesNothing)
{
    const FinalizerCase& c = GetParam();
    const bool raises = std::string(c.call).find(RAISES) != std::string::npos;
    const std::string keep = std::string("class 'Keep' function Keep:__init() end function Keep:__finalize() ") +
                             c.call + " LOG('finalizer done') end KEEP = Keep()";
    if (c.atLoad) AppendFile("scripts/console.lua", "\n" + keep + "\n");
    WriteFile("ui/parts.ui", "Panel = { Name = 'Parts', Children = { { Type = 'Part2D', Name = 'PW', "
                             "Partsys = 'effects/sparks.p2d', Pos = { 0, 0 }, Size = { 1, 1 } } } }\n");
    ASSERT_TRUE(StartWithScreens());
    Frames(30);
    LuaPlus::LuaState* state = console::GetConsole().GetState();
    if (!c.atLoad) {
        ASSERT_EQ(state->DoString(keep.c_str()), 0) << state->GetLastError();
    }
    if (c.during) {
        // Each finalizer notes first what called it.
        const std::string during =
            std::string("F = function() local caller = debug.getinfo(3, 'Snf') "
                        "local runs = caller and (caller.func == collectgarbage or "
                        "caller.func == debug.getmetatable(Gc).__call) "
                        "if caller and caller.what == 'C' and not runs and debug.getinfo(4, 'S') then "
                        "LOG('finalizer under ', caller.name or '?') end ") +
            c.call + " end class 'Gc' function Gc:__init() end function Gc:__finalize() F() end "
                     "for i = 1, 8 do Gc() end " + c.during;
        // A finalizer's error stops the loop, as any error there would.
        if (state->DoString(during.c_str()) != 0) {
            EXPECT_TRUE(raises) << state->GetLastError();
            EXPECT_NE(state->GetLastError().find("error in __gc metamethod (boom)"), std::string::npos)
                << state->GetLastError();
        }
        // What it left for the collector to find raises where the script
        // runs next: it is all finalized before the quit is typed.
        for (int i = 0; i < 16 && state->DoString("collectgarbage()") != 0; ++i) {
        }
    }
    Frames(5);
    std::filesystem::remove(SavePath());
    console::GetConsole().Execute("HardQuitGame()");
    EXPECT_FALSE(Frame());
    Stop();

    const std::string log = ReadText(m_Dir + "/shell.log");
    std::string missing;
    EXPECT_TRUE(InOrder(log, {"Gameflow manager shutdown", raises ? "error in __gc metamethod (boom)" : "finalizer done",
                              "Console shutdown", "UI shutdown"},
                        missing))
        << "missing or out of order: " << missing;
    if (c.refused) {
        EXPECT_NE(log.find(c.refused), std::string::npos) << log;
    }
    EXPECT_EQ(log.find("finalizer under"), std::string::npos) << log;
    EXPECT_TRUE(ui::GetUIMan().GetPanels().empty());
    EXPECT_EQ(ui::GetUIMan().GetTipsPanel(), nullptr);
    EXPECT_EQ(ui::UIWidget::GetPendingDeleteCount(), 0u);
    gameflow::GameFlowManager& flow = gameflow::GameFlowManager::Instance();
    EXPECT_EQ(flow.GetElementCount(), 0);
    EXPECT_EQ(flow.GetCurrentState(), nullptr);
    EXPECT_EQ(flow.GetPendingState(), nullptr);
    // The end of the game is saved, after all that.
    EXPECT_EQ(SaveBytes().size(), GameRMS::IMAGE_SIZE);
}

INSTANTIATE_TEST_SUITE_P(Calls, FinalizerAtQuit, ::testing::ValuesIn(FINALIZERS),
                         [](const ::testing::TestParamInfo<FinalizerCase>& info) { return info.param.name; });

}  // namespace
}  // namespace shelltest
