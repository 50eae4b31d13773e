// The audio manager over a provider of the test's own, playing through the
// audio object on the no-sound device.
#include <luabind/luabind.hpp>

#include <memory>

#include "application/game_app.h"
#include "application/game_rms.h"
#include "audio/audio.h"
#include "audio/audio_fixture.h"
#include "audio/audio_manager.h"
#include "script/scripthelper.h"

namespace {

using audio_test::Advance;
using audio_test::PeakLeft;

// A soundtrack in vectors; the theme choices are counted.
class TestProvider : public audio::AudioManagerData {
public:
    std::string m_Folder;
    bool m_Cache = false;
    int m_Initial = 0;
    std::vector<std::string> m_Themes, m_Stings, m_Events, m_Loops;
    std::vector<bool> m_ThemeLoops;
    int m_NextThemeCalls = 0;
    int m_AfterStingCalls = 0;
    int m_ThemeAfterSting = -1;  // -1 keeps the current theme
    // Where set, the destructor writes true through this pointer, so the bool it points at must
    // outlive the provider.
    bool* m_pDeleted = nullptr;

    ~TestProvider() override
    {
        if (m_pDeleted) *m_pDeleted = true;
    }
    int GetInitialTheme() override { return m_Initial; }
    std::string GetFolder() override { return m_Folder; }
    std::string GetBankFile() override { return ""; }
    std::string GetExtension() override { return ".wav"; }
    // Indexed without a range check, as the name getters are: m_ThemeLoops needs one entry per
    // theme, or this reads past the end.
    bool IsThemeLooping(int theme) override { return m_ThemeLoops[static_cast<size_t>(theme)]; }
    bool CacheSamples() override { return m_Cache; }
    int GetThemeCount() override { return static_cast<int>(m_Themes.size()); }
    int GetStingCount() override { return static_cast<int>(m_Stings.size()); }
    int GetEventCount() override { return static_cast<int>(m_Events.size()); }
    int GetLoopCount() override { return static_cast<int>(m_Loops.size()); }
    std::string GetThemeName(int i) override { return m_Themes[static_cast<size_t>(i)]; }
    std::string GetStingName(int i) override { return m_Stings[static_cast<size_t>(i)]; }
    std::string GetEventName(int i) override { return m_Events[static_cast<size_t>(i)]; }
    std::string GetLoopName(int i) override { return m_Loops[static_cast<size_t>(i)]; }
    // The index passed in is left untouched, so when the music ends the manager stays on the theme
    // it already has; a test only sees that it was asked.
    void NextTheme(int*) override { ++m_NextThemeCalls; }
    void ThemeAfterSting(int* theme) override
    {
        ++m_AfterStingCalls;
        if (m_ThemeAfterSting >= 0) *theme = m_ThemeAfterSting;
    }
    // Exact, case-sensitive search; the first match wins and -1 means the name is unknown.
    static int Find(const std::vector<std::string>& names, const std::string& name)
    {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return static_cast<int>(i);
        return -1;
    }
    int GetThemeIndex(const std::string& name) override { return Find(m_Themes, name); }
    int GetStingIndex(const std::string& name) override { return Find(m_Stings, name); }
    int GetEventIndex(const std::string& name) override { return Find(m_Events, name); }
    int GetLoopIndex(const std::string& name) override { return Find(m_Loops, name); }
};

// Sound files of the test: themes of one second, a sting of 0.1 s, an
// event of 0.05 s and a loop sound of 0.1 s, each at its own level so the
// mix tells which plays.
class AudioManagerTest : public audio_test::Fixture {
protected:
    // The base SetUp has to run first: it fills m_Prefix, which both the folder and every file
    // name below are built from.
    void SetUp() override
    {
        Fixture::SetUp();
        // The audio object is one for the whole test binary and tests here change its volumes, so
        // each test starts again from 70.
        audio::Audio::Instance().SetSFXVolume(70);
        audio::Audio::Instance().SetMusicVolume(70);
        // A raw pointer because the manager takes ownership in Start(). A test that never calls
        // Start() has to delete it itself.
        m_pProvider = new TestProvider;
        TestProvider& p = *m_pProvider;
        // Folder, theme name and extension must join to the path Wav() writes: "snd/<prefix>_" +
        // "calm" + ".wav" is Name("calm.wav").
        p.m_Folder = "snd/" + m_Prefix + "_";
        for (const char* theme : {"calm", "tense"}) {
            WriteSound(theme, 44100, 10000);
            p.m_Themes.push_back(theme);
            p.m_ThemeLoops.push_back(false);
        }
        WriteSound("sting", 4410, 20000);
        p.m_Stings.push_back("sting");
        // Events and loops are listed by their full path, as Wav() returns it, while themes and
        // stings are bare names that the folder and extension complete. 2205 frames at 44100 Hz
        // are the 0.05 s.
        p.m_Events.push_back(Wav("click.wav", 2205));
        p.m_Events.push_back(Wav("other.wav", 2205));
        p.m_Loops.push_back(Wav("hum.wav", 4410));
    }
    void TearDown() override
    {
        // The manager goes first, while the audio object it plays through is still up, and the
        // base class takes the no-sound device away last.
        m_pManager.reset();
        audio::Audio::Instance().Shutdown();
        Fixture::TearDown();
    }
    void WriteSound(const std::string& name, int frames, int16_t level) { Wav(name + ".wav", frames, level); }
    // Hands the provider to a new manager. Init already reads the initial theme, so a test sets
    // the provider's fields before calling this. The check is an EXPECT because ASSERT cannot be
    // used in a function that returns a value.
    audio::AudioManager& Start()
    {
        m_pManager = std::make_unique<audio::AudioManager>();
        m_pManager->Init(m_pProvider, true);
        EXPECT_TRUE(audio::Audio::Instance().IsEnabled());
        return *m_pManager;
    }

    // Still used by the tests after Start(), but no longer owned: it dangles once m_pManager is
    // reset.
    TestProvider* m_pProvider = nullptr;
    std::unique_ptr<audio::AudioManager> m_pManager;
};

TEST_F(AudioManagerTest, InitPlaysTheInitialThemeAndTheProviderGoesWithTheManager)
{
    bool deleted = false;
    m_pProvider->m_pDeleted = &deleted;
    m_pProvider->m_Initial = 1;
    audio::AudioManager& m = Start();
    EXPECT_TRUE(LogHas("Audio Manager Cache Complete"));
    EXPECT_EQ(m.GetCurrentTheme(), 1);
    EXPECT_TRUE(m.IsMusicPlaying());
    EXPECT_EQ(audio::Audio::Instance().GetCurrentMusic(), m.MakePath("tense"));
    EXPECT_EQ(m.MakePath("x"), "snd/" + m_Prefix + "_x.wav");
    // Reset here and not left to TearDown, because the provider's destructor writes to the local
    // `deleted`, which is gone by then.
    m_pManager.reset();
    EXPECT_TRUE(deleted);
}

TEST_F(AudioManagerTest, AnEventRequestedTwicePlaysOnceAtTheLastVolume)
{
    // Music volume 0: the themes do not start and stay out of the mix.
    audio::Audio::Instance().SetMusicVolume(0);
    audio::AudioManager& m = Start();
    m.SelectTheme(-5, true);  // out of range: ignored
    m.PlaySoundWithBias(m_pProvider->m_Events[0], 0.5f, false);
    m.PlaySound(m_pProvider->m_Events[0], false);
    m.PlaySoundWithBias(m_pProvider->m_Events[1], 0.0f, false);  // bias 0: nothing
    // A request counts as playing before any Update has run; one with bias 0 leaves no trace.
    EXPECT_TRUE(m.IsEventPlaying(m_pProvider->m_Events[0]));
    EXPECT_FALSE(m.IsEventPlaying(m_pProvider->m_Events[1]));
    // The two requests come out as one play: 0.5 * 0.42 = 0.21. Two plays on top of each other
    // would peak at 0.315, and the first request's bias alone would give 0.105.
    m.Update(0.016f);
    // One play at volume 1.0: the effect level 0.42 of the half-scale file.
    EXPECT_NEAR(PeakLeft(Advance(0.025)), 0.5f * 0.42f, 1e-3);
    EXPECT_TRUE(m.IsEventPlaying(m_pProvider->m_Events[0]));
    // 0.025 + 0.03 = 0.055 s, just past the 0.05 s of the file.
    Advance(0.03);
    EXPECT_FALSE(m.IsEventPlaying(m_pProvider->m_Events[0]));
    m.Update(0.016f);
    // PeakLeft of an empty mix is 0 too, so this first makes sure that something was mixed.
    EXPECT_TRUE(Advance(0.01).size() > 0);
    EXPECT_EQ(PeakLeft(audio_test::Mixed()), 0.0f);
}

TEST_F(AudioManagerTest, LoopsAreHeldByReferenceCounts)
{
    audio::Audio::Instance().SetMusicVolume(0);
    audio::AudioManager& m = Start();
    const std::string hum = m_pProvider->m_Loops[0];
    m.PlayLoop(hum);
    m.PlayLoop(hum);
    // Two plays and one stop leave one reference, which is enough to keep the loop going.
    m.StopLoop(hum, false);
    EXPECT_TRUE(m.IsLoopActive(hum));
    // The sound ends after 0.1 s and the update starts it again.
    for (int i = 0; i < 3; ++i) {
        Advance(0.1);
        m.Update(0.1f);
    }
    EXPECT_GT(PeakLeft(Advance(0.05)), 0.1f);
    // The last reference goes: the sound playing now runs out, no restart.
    m.StopLoop(hum, false);
    EXPECT_FALSE(m.IsLoopActive(hum));
    m.Update(0.05f);
    // 0.05 + 0.04 = 0.09 s into a sound of 0.1 s, so it must still be heard: dropping the last
    // reference does not cut it off.
    EXPECT_GT(PeakLeft(Advance(0.04)), 0.1f);
    Advance(0.1);
    m.Update(0.1f);
    EXPECT_EQ(PeakLeft(Advance(0.1)), 0.0f);

    // All references at once.
    m.PlayLoop(hum);
    m.PlayLoop(hum);
    // With true a single call drops both references; with false the loop would stay active.
    m.StopLoop(hum, true);
    EXPECT_FALSE(m.IsLoopActive(hum));
    Advance(0.2);
    m.Update(0.1f);
    EXPECT_EQ(PeakLeft(Advance(0.1)), 0.0f);
}

TEST_F(AudioManagerTest, AStingHandsOverToTheThemeAfterItInOneUpdate)
{
    m_pProvider->m_ThemeAfterSting = 1;
    audio::AudioManager& m = Start();
    m.SetSting("sting");
    EXPECT_TRUE(m.IsStingPlaying());
    // The level tells the sting from a theme: 20000 / 32768 * 0.7 is about 0.427, a theme would
    // give about 0.214.
    EXPECT_NEAR(PeakLeft(Advance(0.05)), 20000 / 32768.0f * 0.7f, 1e-3);
    m.Update(0.05f);
    EXPECT_EQ(m_pProvider->m_AfterStingCalls, 0);
    // 0.05 + 0.06 = 0.11 s, past the sting's 0.1 s, so the next update finds it ended. That update
    // asks ThemeAfterSting and not NextTheme.
    Advance(0.06);
    m.Update(0.06f);
    EXPECT_EQ(m_pProvider->m_AfterStingCalls, 1);
    EXPECT_EQ(m_pProvider->m_NextThemeCalls, 0);
    EXPECT_FALSE(m.IsStingPlaying());
    EXPECT_EQ(m.GetCurrentTheme(), 1);
    EXPECT_TRUE(m.IsMusicPlaying());
    EXPECT_EQ(audio::Audio::Instance().GetCurrentMusic(), m.MakePath("tense"));
}

TEST_F(AudioManagerTest, ThemesChangeByNameAndTheCurrentNameDoesNothing)
{
    // Cached themes that do not loop start a new channel on every play.
    m_pProvider->m_Cache = true;
    audio::AudioManager& m = Start();
    // The channel handle is the evidence here: a restart would show as a new one.
    const uint32_t calm = m.GetMusicChannel();
    ASSERT_NE(calm, 0u);
    Advance(0.5);
    m.SetTheme("calm", true);
    EXPECT_EQ(m.GetMusicChannel(), calm);
    // 1.01 s in all against a theme of 1 s. Had SetTheme started it again at 0.5 s, it would play
    // until 1.5 s.
    Advance(0.51);
    EXPECT_FALSE(m.IsMusicPlaying());  // not restarted: it ended on time

    // Not immediate: the theme waits for the music to end; NextTheme may
    // keep it, and it plays in the same update.
    m.SetTheme("tense", false);
    // The index changes at once, while the channel stays the old one until an update finds the
    // music over.
    EXPECT_EQ(m.GetCurrentTheme(), 1);
    EXPECT_EQ(m.GetMusicChannel(), calm);
    m.Update(0.016f);
    EXPECT_EQ(m_pProvider->m_NextThemeCalls, 1);
    EXPECT_TRUE(m.IsMusicPlaying());
    // Both themes are written at level 10000, so this shows that music sounds again; which theme
    // it is follows from the index.
    EXPECT_NEAR(PeakLeft(Advance(0.1)), 10000 / 32768.0f * 0.7f, 1e-3);
    m.SetTheme("unknown", true);
    EXPECT_EQ(m.GetCurrentTheme(), 1);
}

TEST_F(AudioManagerTest, CachedThemesAreLoadedAtInit)
{
    m_pProvider->m_Cache = true;
    // Replaces the two entries from SetUp: theme 0 loops, theme 1 does not.
    m_pProvider->m_ThemeLoops = {true, false};
    audio::AudioManager& m = Start();
    // The looping theme outlives its length.
    Advance(2.5);
    m.Update(0.016f);
    EXPECT_EQ(m_pProvider->m_NextThemeCalls, 0);
    EXPECT_TRUE(m.IsMusicPlaying());
    // At music volume 5 sample themes do not start: the provider is asked
    // again on every update.
    audio::Audio::Instance().SetMusicVolume(5);
    m.SelectTheme(1, true);
    EXPECT_FALSE(m.IsMusicPlaying());
    m.Update(0.016f);
    m.Update(0.016f);
    // One question per update; SelectTheme itself asks none.
    EXPECT_EQ(m_pProvider->m_NextThemeCalls, 2);
}

TEST_F(AudioManagerTest, StoredVolumesOnlyWithAnApplication)
{
    ASSERT_EQ(g_pApp, nullptr);
    // Values other than the usual 70, so a volume that Init overwrote would show.
    audio::Audio::Instance().SetMusicVolume(12);
    audio::Audio::Instance().SetSFXVolume(34);
    Start();
    EXPECT_EQ(audio::Audio::Instance().GetMusicVolume(), 12);
    EXPECT_EQ(audio::Audio::Instance().GetSFXVolume(), 34);
    EXPECT_FALSE(LogHas("Audio Manager Init"));
}

TEST_F(AudioManagerTest, StoredVolumesOfTheSaveStore)
{
    class App : public GameApp {
    public:
        App() : GameApp(nullptr)
        {
            m_pRMS = CreateRMS();
            // The fractions show that stored volumes are cut, not rounded: 55.9 becomes 55 and
            // 21.5 becomes 21.
            m_pRMS->SetMusicVolume(55.9f);
            m_pRMS->SetSoundVolume(21.5f);
        }
        ~App() override { delete m_pRMS; }
    } app;
    // The app has to exist before this call, since the stored volumes are applied during Init.
    Start();
    EXPECT_EQ(audio::Audio::Instance().GetMusicVolume(), 55);
    EXPECT_EQ(audio::Audio::Instance().GetSFXVolume(), 21);
    EXPECT_TRUE(LogHas("Audio Manager Init  [MSG_INIT]"));
    // The initial theme already plays at the stored volume.
    EXPECT_NEAR(PeakLeft(Advance(0.1)), 10000 / 32768.0f * 0.55f, 1e-3);
}

TEST_F(AudioManagerTest, WithoutAProviderEverythingAnswersFalse)
{
    audio::AudioManager m;
    m.Init(nullptr, true);
    m.SetTheme("calm", true);
    m.SetSting("sting");
    m.PlaySound("x", true);
    m.PlayLoop("x");
    m.Update(0.1f);
    EXPECT_FALSE(m.IsEventPlaying("x"));
    EXPECT_FALSE(m.IsLoopActive("x"));
    EXPECT_FALSE(m.IsMusicPlaying());
    EXPECT_FALSE(m.IsEventPlayingAt(0));
    EXPECT_FALSE(m.IsLoopActiveAt(0));
    EXPECT_EQ(m.GetCurrentTheme(), -1);
    // No manager took the provider over in this test, so it is freed here.
    delete m_pProvider;
    m_pProvider = nullptr;
}

TEST(AudioManagerScript, TheClassAndGetAudioMan)
{
    LuaPlus::LuaState* state = script::CreateState();
    ASSERT_NE(state, nullptr);
    audio::AudioManager::RegisterLua(state->GetCState());
    // The engine's own manager has no provider here: every call is harmless.
    const int result = state->DoString(R"(
        local m = GetAudioMan()
        assert(m ~= nil and AudioManager ~= nil)
        m:SetTheme("calm", true)
        m:SetSting("sting")
        m:PlaySound("click", false)
        m:PlaySoundWithBias("click", 0.5, true)
        m:ChangeEventVolume("click", 0.5)
        m:PlayLoop("hum")
        m:StopLoop("hum", true)
        m:ResumeCurrent()
        assert(m:IsEventPlaying("click") == false)
        assert(m:IsLoopActive("hum") == false)
    )");
    // A failed assert in the script makes DoString return non-zero, and GetLastError then gives
    // the reason.
    EXPECT_EQ(result, 0) << state->GetLastError();
    // The class has no constructor for scripts; they reach the manager through GetAudioMan().
    EXPECT_NE(state->DoString("local m = AudioManager()"), 0);
    LuaPlus::LuaState::Destroy(state);
}

}  // namespace
