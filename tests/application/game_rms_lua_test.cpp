// The script class of the save store in a state registered with an
// application, and ForceSave.
#include <luabind/luabind.hpp>

#include <cerrno>
#include <cstring>

#include "application/game_script.h"
#include "luaplus/luaplus.h"
#include "rms_fixture.h"
#include "script/scripthelper.h"

namespace rmstest {
namespace {

// Runs Lua chunks against a save store and checks what reaches the store, the save file and the
// log. The fixture adopts and loads a store, creates a Lua state and then registers the bindings,
// in that order, because registration also calls the adopted store's hook for extra bindings. A
// chunk's outcome comes back as text, empty for success, so a failed assert in Lua shows up as a
// failed comparison in C++. The last test uses the plain fixture to see the bindings with no store
// adopted.
int Answer() { return 42; }

// A store that adds a binding of its own.
class ScriptedRMS : public RecordingRMS {
public:
    void RegisterLuaExtra(lua_State* L) override
    {
        ++m_ExtraRegistrations;
        luabind::module(L)[luabind::def("StoreAnswer", &Answer)];
    }
    // Counts the call and forwards it, so a script call bound through the base class can be seen
    // to arrive here by virtual dispatch.
    bool AddProfile(const std::string& name, const std::string& language, const std::string& location) override
    {
        ++m_Adds;
        return RecordingRMS::AddProfile(name, language, location);
    }
    int m_ExtraRegistrations = 0;
    int m_Adds = 0;
};

class RmsScript : public RmsTest {
protected:
    void SetUp() override
    {
        RmsTest::SetUp();
        m_pStore = new ScriptedRMS;
        m_pApp->Adopt(m_pStore)->Load();
        m_pState = script::CreateState();
        ASSERT_NE(nullptr, m_pState);
        GameScript::RegisterLua(m_pState->GetCState());
    }
    void TearDown() override
    {
        // The state goes first, the reverse of SetUp, while the application its bindings reach is
        // still in place.
        LuaPlus::LuaState::Destroy(m_pState);
        RmsTest::TearDown();
    }
    // "" when the chunk ran, else the Lua error text.
    std::string Run(const std::string& text)
    {
        // A failure without a message still returns text, since an empty string means success to
        // the callers.
        if (m_pState->DoString(text.c_str()) != 0)
            return m_pState->GetLastError().empty() ? "error" : m_pState->GetLastError();
        return std::string();
    }

    ScriptedRMS* m_pStore = nullptr;
    LuaPlus::LuaState* m_pState = nullptr;
};

TEST_F(RmsScript, ScriptsReachTheApplicationsStore)
{
    EXPECT_EQ(1, m_pStore->m_ExtraRegistrations);
    EXPECT_EQ("", Run("assert(StoreAnswer() == 42)"));
    // AddProfile makes the new profile current, hence index 1 after two adds. The score of 900 set
    // on profile 0 has to survive Save, Reset and Load, so the last assert reads it back from the
    // file.
    EXPECT_EQ("", Run(R"(
        local rms = GetRMS()
        assert(rms ~= nil)
        assert(rms:GetMaxProfileC() == 7)
        assert(rms:GetProfileC() == 0)
        assert(not rms:ProfileValid())
        assert(rms:GetLocation() == "english")
        assert(rms:IsValidProfileName("Anna"))
        assert(rms:AddProfile("Anna", "english", "york"))
        assert(rms:AddProfile("Bert", "german", "bonn"))
        assert(rms:GetProfileC() == 2 and rms:GetCurrentProfile() == 1)
        rms:SetProfile(0)
        assert(rms:GetName() == "Anna" and rms:ProfileValid())
        assert(rms:GetNameFromID(1) == "Bert")
        assert(rms:GetLanguageFromID(1) == "german")
        assert(rms:GetLocationFromID(1) == "bonn")
        assert(rms:ProfileNameExists("anna", false) and not rms:ProfileNameExists("anna", true))
        rms:SetOpen(3, 2)
        assert(rms:IsOpen(3) == 2 and rms:IsCleared(3))
        rms:SetRank(3, 17)
        rms:SetScore(3, 900)
        assert(rms:GetRank(3) == 17 and rms:GetScore(3) == 900)
        rms:SetTrophyValue(4, 8)
        assert(rms:GetTrophyValue(4) == 8)
        rms:SetInt(5, -6)
        assert(rms:GetInt(5) == -6)
        assert(not rms:IsCheating())
        rms:SetSoundVolume(150)
        rms:SetMusicVolume(42.5)
        assert(rms:GetSoundVolume() == 100 and rms:GetMusicVolume() == 42.5)
        rms:SetUseFullscreenEnabled(false)
        assert(not rms:IsUseFullscreenEnabled())
        rms:SetLanguage("french")
        assert(rms:GetLanguage() == "french")
        rms:DeleteProfile(1)
        assert(rms:GetProfileC() == 1)
        rms:Save()
        rms:Reset()
        assert(rms:GetProfileC() == 0)
        rms:Load()
        assert(rms:GetProfileC() == 1 and rms:GetName() == "Anna" and rms:GetScore(3) == 900)
    )"));
    // AddProfile dispatches to the derived store.
    EXPECT_EQ(2, m_pStore->m_Adds);
    EXPECT_TRUE(m_pStore->m_Errors.empty());
    // The class has no constructor of its own.
    EXPECT_NE("", Run("local r = GameRMS()"));
}

TEST_F(RmsScript, ForceSaveWritesTheFile)
{
    ASSERT_TRUE(m_pStore->AddProfile("Anna", "english", "york"));
    EXPECT_EQ("", Run("ForceSave()"));
    // Load in SetUp already wrote a file with no profiles, so a count of 1 at 277 and the A of
    // Anna at 285 come from ForceSave.
    const Bytes bytes = ReadBytes(SavePath());
    ASSERT_EQ(285542u, bytes.size());
    EXPECT_EQ(1, bytes[277]);
    EXPECT_EQ('A', bytes[285]);
}

TEST_F(RmsScript, AForceSaveOnAFullDiskIsLoggedAndKeepsTheOldSave)
{
    ASSERT_TRUE(m_pStore->AddProfile("Anna", "english", "york"));
    EXPECT_EQ("", Run("ForceSave()"));
    const Bytes before = ReadBytes(SavePath());
    m_pStore->m_Errors.clear();
    {
        // The limit lies below the 285542 bytes of a save, so the write breaks off midway and Bert
        // is in memory but not on disk.
        scratch::FullDisk full(100000);
        EXPECT_EQ("", Run("assert(GetRMS():AddProfile('Bert', 'english', 'hull')); ForceSave()"));
    }
    EXPECT_TRUE(LogHas("Unable to save the game to " + m_pStore->GetPath() + ": " + std::strerror(EFBIG) +
                       "  [MSG_ERROR]"))
        << Captured();
    EXPECT_EQ(std::vector<int>{GameRMS::ERROR_WRITE}, m_pStore->m_Errors);
    EXPECT_EQ(before, ReadBytes(SavePath()));
    EXPECT_FALSE(TempLeft());
}

TEST_F(RmsTest, WithoutAStoreGetRMSIsNilAndForceSaveLogs)
{
    LuaPlus::LuaState* state = script::CreateState();
    GameScript::RegisterLua(state->GetCState());
    // Without a store ForceSave logs and returns normally; a Lua error would make DoString return
    // nonzero.
    EXPECT_EQ(0, state->DoString("assert(GameRMS ~= nil); assert(GetRMS() == nil); ForceSave()"));
    EXPECT_TRUE(LogHas("ForceSave: no application with a save store  [MSG_ERROR]")) << Captured();
    LuaPlus::LuaState::Destroy(state);
}

}  // namespace
}  // namespace rmstest
