// The audio object and its BASS back end, through the interface the engine
// calls, on the no-sound device.
#include <luabind/luabind.hpp>
#include <sndfile.h>

#include <cstring>
#include <memory>

#include "audio/audio_fixture.h"
#include "audio/audio_set.h"
#include "audio/bass_audio.h"
#include "script/scripthelper.h"
#include "support/fault_recorder.h"
#include "support/files.h"
#include "ui/ui_manager.h"
#include "vfs/archive.h"
#include "vfs/vfs.h"

namespace {

using audio_test::Advance;
using audio_test::PeakLeft;

float ChannelVolume(uint32_t channel)
{
    float volume = -1;
    BASS_ChannelGetAttribute(channel, BASS_ATTRIB_VOL, &volume);
    return volume;
}

class AudioObject : public audio_test::Fixture {
protected:
    void TearDown() override
    {
        if (m_pAudio) m_pAudio->Shutdown();
        m_pAudio.reset();
        Fixture::TearDown();
    }
    // A fresh object started on the no-sound device with the given bank.
    audio::BassAudio& Start(const std::string& bank = "")
    {
        m_pAudio = std::make_unique<audio::BassAudio>();
        m_pAudio->Init(bank);
        EXPECT_TRUE(m_pAudio->IsEnabled());
        return *m_pAudio;
    }
    // A bank file of the given entries (Lua table bodies).
    std::string Bank(const std::vector<std::string>& entries)
    {
        std::string text = "SoundBank = {\n";
        for (const std::string& e : entries) text += "  { " + e + " },\n";
        text += "}\n";
        const std::string path = Name("bank.lua");
        audio_test::WriteText(path, text);
        return path;
    }

    std::unique_ptr<audio::BassAudio> m_pAudio;
};

TEST_F(AudioObject, DisabledUntilInitAndWhenTheDeviceFails)
{
    audio::BassAudio a;
    const std::string wav = Wav("a.wav", 100);
    EXPECT_FALSE(a.IsEnabled());
    EXPECT_EQ(a.PlaySound(wav, 1.0f), 0u);
    EXPECT_EQ(a.LoadSample(wav, false), 0u);
    EXPECT_EQ(a.PlayMusic(wav, 1.0f, true), 0u);
    EXPECT_FALSE(a.IsBroken(wav));
    EXPECT_TRUE(audio_test::LogText().empty());

    bass::FailNextInit();
    a.Init(Bank({"Name = 'x', Filename = '" + wav + "'"}));
    EXPECT_FALSE(a.IsEnabled());
    EXPECT_TRUE(LogHas("Unable to load BASS sound system!"));
    EXPECT_EQ(a.GetSoundBank(), nullptr);
    EXPECT_EQ(a.PlaySound(wav, 1.0f), 0u);
}

TEST_F(AudioObject, ASecondInitKeepsAudioWorking)
{
    const std::string wav = Wav("a.wav", 100);
    audio::BassAudio& a = Start(Bank({"Name = 'x', Filename = '" + wav + "'"}));
    a.Init(Bank({"Name = 'y', Filename = '" + wav + "'"}));
    EXPECT_TRUE(a.IsEnabled());
    EXPECT_FALSE(LogHas("Unable to load BASS"));
    // The second bank replaced the first.
    EXPECT_NE(a.PlaySound("y", 1.0f), 0u);
    EXPECT_EQ(a.GetSoundBank()->GetElement("x"), nullptr);
}

TEST_F(AudioObject, BankFirstThenTheFileThenTheBrokenSet)
{
    const std::string click = Wav("click.wav", 1000);
    const std::string missing = Name("missing.wav");
    audio::BassAudio& a = Start(Bank({"Name = 'Click', Filename = '" + click + "', SoundBias = 0.5"}));
    audio_test::LogText().clear();

    // A bank name: the variant's own bias; the scale is not used.
    const uint32_t channel = a.PlaySound("CLICK", 0.1f);
    ASSERT_NE(channel, 0u);
    EXPECT_FLOAT_EQ(ChannelVolume(channel), 70 * 0.6f * 0.5f * 0.01f);
    // A file path plays at the scale.
    const uint32_t file = a.PlaySound(click, 0.5f);
    ASSERT_NE(file, 0u);
    EXPECT_FLOAT_EQ(ChannelVolume(file), 70 * 0.6f * 0.5f * 0.01f);

    // A name that is neither: the file system reports it once, and later
    // requests are answered from the broken set.
    EXPECT_EQ(a.PlaySound(missing, 1.0f), 0u);
    EXPECT_TRUE(a.IsBroken(missing));
    const std::string firstReport = audio_test::LogText();
    EXPECT_EQ(LogCount("Unable to load file " + missing), 1u);
    EXPECT_EQ(a.PlaySound(missing, 1.0f), 0u);
    EXPECT_EQ(a.LoadSample(missing, false), 0u);
    EXPECT_EQ(audio_test::LogText(), firstReport);

    // Bytes that are no sound are remembered in the same way.
    audio_test::WriteText(Name("text.wav"), "not a sound at all");
    EXPECT_EQ(a.PlaySound(Name("text.wav"), 1.0f), 0u);
    EXPECT_TRUE(a.IsBroken(Name("text.wav")));
}

TEST_F(AudioObject, ABankNameThatPlaysNothingIsNeverBlocked)
{
    const std::string click = Wav("click.wav", 1000);
    audio::BassAudio& a = Start(Bank({"Name = 'click', Filename = '" + click + "'"}));
    a.SetSFXVolume(0);
    // The bank answers 0, so the name goes on to the file path, fails there
    // and is remembered as a broken file ...
    EXPECT_EQ(a.PlaySound("click", 1.0f), 0u);
    EXPECT_TRUE(a.IsBroken("click"));
    // ... yet the bank is asked first on every play.
    a.SetSFXVolume(70);
    EXPECT_NE(a.PlaySound("click", 1.0f), 0u);
}

TEST_F(AudioObject, ACachedSampleIsLoadedOnceWhateverTheLoopFlag)
{
    const std::string wav = Wav("a.wav", 441);
    audio::BassAudio& a = Start();
    const uint32_t h = a.LoadSample(wav, false);
    ASSERT_NE(h, 0u);
    std::remove(wav.c_str());
    EXPECT_EQ(a.LoadSample(wav, true), h);
    EXPECT_EQ(a.GetSampleLength(h), 441 * 2);
    // Loaded without looping: the channel ends after its length.
    const uint32_t c = a.PlaySample(h, 1.0f);
    EXPECT_TRUE(a.IsChannelPlaying(c));
    Advance(0.01);
    EXPECT_FALSE(a.IsChannelPlaying(c));
}

TEST_F(AudioObject, ASampleFromAPackArchiveIsFoundUnderTheNameAskedFor)
{
    audio_test::WriteBytes("packsnd/" + m_Prefix + ".wav", sound_files::FlatWav(44100, 100, 1000));
    {
        vfs::Archive archive;
        ASSERT_TRUE(archive.AddFile("packsnd/" + m_Prefix + ".wav"));
        ASSERT_TRUE(archive.SaveArchive(m_Prefix + ".pak"));
    }
    std::remove(("packsnd/" + m_Prefix + ".wav").c_str());
    ASSERT_NE(vfs::VFS::Instance().MountArchive(m_Prefix + ".pak", false), nullptr);
    audio::BassAudio& a = Start();
    const std::string asked = "data\\PackSnd\\" + m_Prefix + ".WAV";
    const uint32_t h = a.LoadSample(asked, false);
    vfs::VFS::Instance().UnmountAll();
    ASSERT_NE(h, 0u);
    EXPECT_EQ(a.LoadSample(asked, false), h);
    EXPECT_FALSE(a.IsBroken(asked));
    EXPECT_NE(a.PlaySound(asked, 1.0f), 0u);
}

TEST_F(AudioObject, DefaultVolumesOnTheCapture)
{
    // The effect lasts exactly the first look at the mix.
    const std::string effect = Wav("effect.wav", 2205);
    const std::string music = Wav("music.wav", 44100);
    audio::BassAudio& a = Start();
    EXPECT_EQ(a.GetSFXVolume(), 70);
    EXPECT_EQ(a.GetMusicVolume(), 70);
    ASSERT_NE(a.PlaySound(effect, 1.0f), 0u);
    EXPECT_NEAR(PeakLeft(Advance(0.05)), 0.5f * 0.42f, 1e-4);
    ASSERT_NE(a.PlayMusic(music, 1.0f, false), 0u);
    EXPECT_NEAR(PeakLeft(Advance(0.05)), 0.5f * 0.7f, 1e-4);
    // A new music volume reaches the playing music at once; effects already
    // playing keep theirs.
    const uint32_t fx = a.PlaySound(effect, 1.0f);
    a.SetSFXVolume(10);
    a.SetMusicVolume(35);
    EXPECT_FLOAT_EQ(ChannelVolume(a.GetMusicChannel()), 0.35f);
    EXPECT_FLOAT_EQ(ChannelVolume(fx), 0.42f);
}

TEST_F(AudioObject, MusicFromSamplesOrModules)
{
    const std::string theme = Name("theme.ogg");
    {
        SF_INFO info;
        std::memset(&info, 0, sizeof(info));
        info.samplerate = 44100;
        info.channels = 1;
        info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        audio_test::WriteText(theme, "");
        SNDFILE* f = sf_open(theme.c_str(), SFM_WRITE, &info);
        ASSERT_NE(f, nullptr);
        std::vector<float> tone(44100);
        for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * std::sin(i * 0.05f);
        sf_writef_float(f, tone.data(), static_cast<sf_count_t>(tone.size()));
        sf_close(f);
    }
    const std::string song = Mod("song.mod", 64);
    audio::BassAudio& a = Start();

    // At music volume 5 sample music does not start, a module does.
    a.SetMusicVolume(5);
    EXPECT_EQ(a.PlayMusic(theme, 1.0f, false), 0u);
    EXPECT_EQ(a.GetCurrentMusic(), theme);
    const uint32_t module = a.PlayMusic(song, 1.0f, true);
    ASSERT_NE(module, 0u);
    EXPECT_TRUE(LogHas("Playing music " + song));
    const double quiet = audio_test::Rms(Advance(0.1));
    EXPECT_GT(quiet, 0.0);
    a.SetMusicVolume(70);
    EXPECT_NEAR(audio_test::Rms(Advance(0.1)), quiet * 14, quiet * 1.5);

    // The same file again (any letter case) while it plays: same channel,
    // not restarted.
    const uint32_t sample = a.PlayMusic(theme, 1.0f, false);
    ASSERT_NE(sample, 0u);
    Advance(0.6);
    EXPECT_EQ(a.PlayMusic(Name("THEME.OGG"), 0.1f, false), sample);
    EXPECT_FLOAT_EQ(ChannelVolume(sample), 0.7f);
    Advance(0.41);
    EXPECT_FALSE(a.IsChannelPlaying(sample));

    // StopAll stops the music only.
    const std::string effect = Wav("effect.wav", 44100);
    const uint32_t fx = a.PlaySound(effect, 1.0f);
    ASSERT_NE(a.PlayMusic(song, 1.0f, true), 0u);
    a.StopAll();
    EXPECT_EQ(a.GetMusicChannel(), 0u);
    EXPECT_TRUE(a.IsChannelPlaying(fx));
}

TEST_F(AudioObject, AModuleThatFailsIsTriedOnce)
{
    audio::BassAudio& a = Start();
    audio_test::WriteText(Name("bad.xm"), "this is not a module");
    for (const std::string& file : {Name("missing.mod"), Name("bad.xm")}) {
        EXPECT_EQ(a.PlayMusic(file, 1.0f, true), 0u);
        EXPECT_EQ(a.GetCurrentMusic(), file);
        EXPECT_TRUE(a.IsBroken(file)) << file;
    }
    const std::string first = audio_test::LogText();
    EXPECT_EQ(LogCount(Name("missing.mod")), 2u);  // the two lines of the file system
    EXPECT_EQ(a.PlayMusic(Name("missing.mod"), 1.0f, true), 0u);
    EXPECT_EQ(audio_test::LogText(), first);
}

TEST_F(AudioObject, PauseHoldsTheOutputAndKeepsChannelsPlaying)
{
    audio::BassAudio& a = Start();
    const uint32_t c = a.PlaySound(Wav("a.wav", 4410), 1.0f);
    a.Pause();
    EXPECT_TRUE(Advance(1.0).empty());
    EXPECT_TRUE(a.IsChannelPlaying(c));
    a.Resume();
    Advance(0.1);
    EXPECT_FALSE(a.IsChannelPlaying(c));
}

TEST_F(AudioObject, Segments)
{
    const std::string one = Wav("one.wav", 44100);
    const std::string two = Wav("two.wav", 44100);
    audio_test::WriteText("sounds/segments.lua",
                          "AudioSegments = {\n"
                          "  { Name = 'Calm', File = '" + one + "', Order = 2, Row = 16 },\n"
                          "  'not a table',\n"
                          "  { Name = 'Tense', File = '" + two + "', Bias = 0.5 },\n"
                          "  { Name = 'calm', File = '" + two + "', Bias = 0.1 },\n"
                          "}\n");
    audio::BassAudio& a = Start();
    ASSERT_EQ(a.GetSegments().GetElementCount(), 2);
    const audio::MusicSegments* calm = a.GetSegments().GetElement("CALM");
    EXPECT_EQ(calm->m_File, one);
    EXPECT_FLOAT_EQ(calm->m_Bias, 1.0f);
    EXPECT_EQ(calm->m_Order, 2);
    EXPECT_EQ(calm->m_Row, 16);

    a.PlaySegment("Tense");
    const uint32_t tense = a.GetMusicChannel();
    ASSERT_NE(tense, 0u);
    EXPECT_FLOAT_EQ(ChannelVolume(tense), 0.35f);
    EXPECT_EQ(a.GetCurrentSegment(), "Tense");
    // The current segment by another case does nothing, even once its music
    // has stopped; an unknown name keeps the current segment.
    a.StopMusic();
    a.PlaySegment("TENSE");
    EXPECT_EQ(a.GetMusicChannel(), 0u);
    a.PlaySegment("Nowhere");
    EXPECT_EQ(a.GetCurrentSegment(), "Tense");
    a.PlaySegment("calm");
    EXPECT_NE(a.GetMusicChannel(), 0u);
    EXPECT_FLOAT_EQ(ChannelVolume(a.GetMusicChannel()), 0.7f);
    EXPECT_EQ(a.GetCurrentMusic(), one);
}

TEST_F(AudioObject, MissingSegmentFileIsReported)
{
    Start();
    EXPECT_TRUE(LogHas("Unable to load audio segment file sounds/segments.lua!"));
}

// A sound bank or a segment file that stands at its name but does not load,
// and a bank the read budget cuts, are handed to the game's fault handler
// with the reason; missing ones are the log's alone.
TEST_F(AudioObject, FilesThatDoNotLoadAreSaidToTheFaultHandler)
{
    faults::FaultRecorder faults;
    Start("sounds/missing.lua").Shutdown();
    audio_test::WriteText("sounds/bank.lua", "SoundBank = {\n");
    audio_test::WriteText("sounds/segments.lua", "AudioSegments = {\n");
    Start("sounds/bank.lua").Shutdown();
    audio_test::WriteText("sounds/big.lua", "SoundBank = { { Name = 'a', Filename = string.rep('a', 4500000) } }\n");
    Start("sounds/big.lua");
    std::remove("sounds/bank.lua");
    std::remove("sounds/big.lua");
    EXPECT_EQ(faults.Said(),
              (std::vector<std::string>{
                  "sounds/bank.lua did not load: sounds/bank.lua:2: unexpected symbol near <eof>; the game plays "
                  "none of its sounds",
                  "sounds/segments.lua did not load: sounds/segments.lua:2: unexpected symbol near <eof>; the game "
                  "plays no music of it",
                  "sounds/big.lua did not load: reading it ran out of its read budget of 4,194,304 elements and "
                  "string bytes; the game plays none of its sounds"}));
}

// A sound bank or a segment file that loads but holds no table of its name
// (empty, without it, or with a value of another kind in its place) gives
// the game nothing to play: it is said once, as a file that does not load
// is, and the log names it at the error level.
struct TablelessCase {
    const char* name;
    const char* file;  // the bank is sounds/bank.lua, the segments sounds/segments.lua
    const char* text;
    const char* said;
};

void PrintTo(const TablelessCase& c, std::ostream* out) { *out << c.name; }

class TablelessFile : public AudioObject, public ::testing::WithParamInterface<TablelessCase> {};

TEST_P(TablelessFile, IsSaidOnceAndLoggedAtTheErrorLevel)
{
    const TablelessCase& c = GetParam();
    faults::FaultRecorder faults;
    audio_test::WriteText(c.file, c.text);
    Start("sounds/bank.lua");
    std::remove("sounds/bank.lua");
    EXPECT_EQ(faults.Said(), std::vector<std::string>{std::string(c.file) + " " + c.said});
    const std::string table = std::string(c.file) == "sounds/bank.lua" ? "SoundBank" : "AudioSegments";
    EXPECT_EQ(LogCount(" " + std::string(c.file) + "! It holds no table " + table + "  [MSG_ERROR]"), 1u)
        << audio_test::LogText();
}

#define NO_SOUNDS "; the game plays none of its sounds"
#define NO_MUSIC "; the game plays no music of it"

INSTANTIATE_TEST_SUITE_P(
    Files, TablelessFile,
    ::testing::Values(
        TablelessCase{"BankEmpty", "sounds/bank.lua", "", "did not load: it holds no table SoundBank" NO_SOUNDS},
        TablelessCase{"BankWithoutItsTable", "sounds/bank.lua", "Sounds = { { Name = 'a', Filename = 'a.wav' } }\n",
                      "did not load: it holds no table SoundBank" NO_SOUNDS},
        TablelessCase{"BankANumber", "sounds/bank.lua", "SoundBank = 5\n",
                      "did not load: it holds no table SoundBank" NO_SOUNDS},
        TablelessCase{"BankAText", "sounds/bank.lua", "SoundBank = 'sounds/press.wav'\n",
                      "did not load: it holds no table SoundBank" NO_SOUNDS},
        TablelessCase{"SegmentsEmpty", "sounds/segments.lua", "",
                      "did not load: it holds no table AudioSegments" NO_MUSIC},
        TablelessCase{"SegmentsANumber", "sounds/segments.lua", "AudioSegments = 5\n",
                      "did not load: it holds no table AudioSegments" NO_MUSIC}),
    [](const ::testing::TestParamInfo<TablelessCase>& info) { return std::string(info.param.name); });

#undef NO_SOUNDS
#undef NO_MUSIC

// A sound or a piece of music that stands at its name but does not play is
// said to the fault handler once, with why; one that is not there is the
// log's alone, as it always was.
TEST_F(AudioObject, SoundsThatStandAtTheirNameButDoNotPlayAreSaidOnce)
{
    faults::FaultRecorder faults;
    audio::BassAudio& a = Start();
    audio_test::WriteText(Name("text.wav"), "not a sound at all");
    audio_test::WriteText(Name("bad.xm"), "this is not a module");
    ASSERT_TRUE(testfiles::PlaceAt(Name("folder.wav"), testfiles::NotAFile::FOLDER));
    for (const std::string& file : {Name("text.wav"), Name("text.wav"), Name("folder.wav"), Name("missing.wav")})
        EXPECT_EQ(a.PlaySound(file, 1.0f), 0u) << file;
    EXPECT_EQ(a.PlayMusic(Name("bad.xm"), 1.0f, true), 0u);
    EXPECT_EQ(faults.Said(),
              (std::vector<std::string>{
                  Name("text.wav") + " did not load: it is no sound the game can play; the game plays silence in "
                                     "its place",
                  Name("folder.wav") + " did not load: it is a folder, not a file; the game plays silence in its place",
                  Name("bad.xm") + " did not load: it is no music the game can play; the game plays silence in its "
                                   "place"}));
}

// A sound the bank names, or a music, that the file system hands over but
// that does not play (cut in half) is named in the log at the error level,
// once, however often its name is played: the file system's own line names
// only the files it could not read.
TEST_F(AudioObject, FilesReadThatDoNotPlayAreNamedInTheLogAtTheErrorLevelOnce)
{
    std::vector<uint8_t> wave = sound_files::FlatWav(44100, 4410, 16384);
    wave.resize(wave.size() / 2);
    const std::string cutWave = Name("cut.wav");
    audio_test::WriteBytes(cutWave, wave);
    std::vector<uint8_t> module = sound_files::Mod(64);
    module.resize(module.size() / 2);
    const std::string cutModule = Name("cut.mod");
    audio_test::WriteBytes(cutModule, module);
    audio::BassAudio& a = Start(Bank({"Name = 'button_press', Filename = '" + cutWave + "'"}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(a.PlaySound("button_press", 1.0f), 0u);
        EXPECT_EQ(a.PlayMusic(cutModule, 1.0f, true), 0u);
    }
    EXPECT_EQ(logcap::MessagesAt("MSG_ERROR", "/" + m_Prefix + "_cut."),
              "Unable to load file " + cutWave + " : it is no sound the game can play\n" + "Unable to load file " +
                  cutModule + " : it is no music the game can play\n");
}

// A file that a bank entry or a segment names is part of the game's data:
// one left out is said as a file that does not load, once, with what the
// game does without it. A name played that no data file names is not.
TEST_F(AudioObject, FilesABankOrASegmentNamesAreSaidWhenNotThere)
{
    faults::FaultRecorder faults;
    const std::string click = Wav("click.wav", 1000);
    const std::string gone = Name("gone.wav");
    const std::string goneMusic = Name("gone.xm");
    audio_test::WriteText("sounds/segments.lua", "AudioSegments = { { Name = 'menu', File = '" + goneMusic + "' } }\n");
    audio::BassAudio& a = Start(Bank({"Name = 'click', Filename = '" + click + "'",
                                      "Name = 'gone', Filename = '" + gone + "'",
                                      "Name = 'again', Filename = '" + gone + "'"}));
    EXPECT_NE(a.PlaySound("click", 1.0f), 0u);
    EXPECT_EQ(a.PlaySound(Name("unnamed.wav"), 1.0f), 0u);
    for (int i = 0; i < 2; ++i) a.PlaySegment("menu");
    EXPECT_EQ(a.GetMusicChannel(), 0u);
    EXPECT_EQ(faults.Said(),
              (std::vector<std::string>{gone + " did not load: it is not there; the game plays silence in its place",
                                        goneMusic + " did not load: it is not there; the game plays no music in its "
                                                    "place"}));
}

// Shut down, the back end let go of every sample and music it had: a later
// Init reads its bank and files again, and they play.
TEST_F(AudioObject, AnInitAfterShutdownLoadsAndPlaysItsSoundsAgain)
{
    const std::string click = Wav("click.wav", 4410);
    const std::string bank = Bank({"Name = 'click', Filename = '" + click + "'"});
    audio::BassAudio& a = Start(bank);
    ASSERT_NE(a.PlaySound("click", 1.0f), 0u);
    a.Shutdown();
    EXPECT_FALSE(a.IsEnabled());
    a.Init(bank);
    ASSERT_TRUE(a.IsEnabled());
    EXPECT_FALSE(a.IsBroken(click));
    EXPECT_NE(a.PlaySound("click", 1.0f), 0u);
    EXPECT_GT(PeakLeft(Advance(0.05)), 0.1f);
}

// Without a sound output the game plays on, silent, and the log says so;
// on an output (SDL's dummy driver here) it says nothing of the kind.
TEST_F(AudioObject, WithoutASoundOutputTheLogSaysTheGameRunsSilent)
{
    Start().Shutdown();
    EXPECT_EQ(LogCount("No sound output found: the game runs silent"), 1u);
    bass::UseNoSoundDevice(false);
    audio::BassAudio output;
    output.Init("");
    EXPECT_TRUE(output.IsEnabled());
    output.Shutdown();
    EXPECT_EQ(LogCount("No sound output found: the game runs silent"), 1u);
}

struct BankCase {
    const char* name;
    std::vector<std::string> entries;  // "%" stands for a loadable file of `frames` frames
    const char* log;
    int frames = 1000;
};

class AudioBank : public AudioObject, public ::testing::WithParamInterface<BankCase> {};

TEST_P(AudioBank, LogsItsVariantsAndLoadedBytes)
{
    const std::string wav = Wav("v.wav", GetParam().frames);
    std::vector<std::string> entries;
    for (std::string e : GetParam().entries) {
        const size_t at = e.find('%');
        if (at != std::string::npos) e.replace(at, 1, wav);
        entries.push_back(e);
    }
    Start(Bank(entries));
    EXPECT_TRUE(LogHas(GetParam().log)) << audio_test::LogText();
}

INSTANTIATE_TEST_SUITE_P(
    Banks, AudioBank,
    ::testing::Values(
        BankCase{"all_missing",
                 {"Name = 'a', Filename = 'no1.wav'", "Name = 'a', Filename = 'no2.wav'",
                  "Name = 'b', Filename = 'no3.wav'", "Name = 'c', Filename = 'no4.wav'", "Filename = 'no5.wav'"},
                 "Audio files 5(0kb)  [MSG_WARNING]"},
        // 1000 frames are 2000 bytes; three of them 5 kb rounded down.
        BankCase{"loaded", {"Name = 'a', Filename = '%'", "Name = 'a', Filename = '%'", "Name = 'b', Filename = '%'"},
                 "Audio files 3(5kb)"},
        BankCase{"one", {"Name = 'a', Filename = '%'"}, "Audio files 1(1kb)"},
        // One sample of 882,000 bytes named 2,500 times: 2,205,000,000 bytes,
        // past what a 32-bit sum holds.
        BankCase{"one_sample_past_two_gigabytes", std::vector<std::string>(2500, "Name = 'a', Filename = '%'"),
                 "Audio files 2500(2153320kb)", 441000}),
    [](const ::testing::TestParamInfo<BankCase>& info) { return std::string(info.param.name); });

TEST_F(AudioObject, BankVariantsClampTheirBiasAndDrawTheirPitch)
{
    const std::string wav = Wav("v.wav", 44100);
    audio::BassAudio& a = Start(Bank({
        "Name = 'soft', Filename = '" + wav + "', SoundBias = 0",
        "Name = 'loud', Filename = '" + wav + "', SoundBias = 2",
        "Name = 'steady', Filename = '" + wav + "', PitchRand = -3",
        "Name = 'wobbly', Filename = '" + wav + "', PitchRand = 3",
        "Name = 'three', Filename = '" + wav + "'",
        "Name = 'three', Filename = 'missing1.wav'",
        "Name = 'three', Filename = 'missing2.wav'",
    }));
    EXPECT_FLOAT_EQ(ChannelVolume(a.PlaySound("soft", 1)), 0.042f);
    EXPECT_FLOAT_EQ(ChannelVolume(a.PlaySound("loud", 1)), 0.42f);
    float pitch = 99;
    BASS_ChannelGetAttribute(a.PlaySound("steady", 1), BASS_ATTRIB_TEMPO_PITCH, &pitch);
    EXPECT_EQ(pitch, 0.0f);
    bool varied = false;
    for (int i = 0; i < 8; ++i) {
        const uint32_t c = a.PlaySound("wobbly", 1);
        BASS_ChannelGetAttribute(c, BASS_ATTRIB_TEMPO_PITCH, &pitch);
        EXPECT_LE(std::fabs(pitch), 3.0f);
        varied = varied || pitch != 0;
        a.StopSound(c);
    }
    EXPECT_TRUE(varied);
    // One variant of three loads: rand() % 3 picks it a third of the time;
    // the other picks fall through to the file path ("three" is no file).
    audio::AudioSubset* three = a.GetSoundBank()->GetElement("three");
    ASSERT_EQ(three->m_Variants.size(), 3u);
    EXPECT_EQ(three->m_Variants[1].m_Sample, 0u);
    EXPECT_EQ(three->m_Variants[0].m_Title, m_Prefix + "_v");
    int played = 0;
    std::srand(7);
    for (int i = 0; i < 30; ++i) {
        const uint32_t c = a.PlaySound("three", 1);
        if (c) {
            ++played;
            EXPECT_EQ(three->m_LastChannel, c);
            a.StopSound(c);
        }
    }
    EXPECT_GT(played, 0);
    EXPECT_LT(played, 30);
}

TEST_F(AudioObject, BankEntriesRunTheUILoadingCallback)
{
    const std::string wav = Wav("v.wav", 100);
    static int calls = 0;
    calls = 0;
    ui::GetUIMan().SetLoadingCallback([](void*) { ++calls; }, nullptr);
    Start(Bank({"Name = 'a', Filename = '" + wav + "'", "Name = 'a', Filename = '" + wav + "'",
                "Name = 'b', Filename = 'missing.wav'"}));
    ui::GetUIMan().SetLoadingCallback(nullptr, nullptr);
    EXPECT_EQ(calls, 3);
}

TEST_F(AudioObject, TheScriptClass)
{
    const std::string effect = Wav("effect.wav", 44100);
    const std::string music = Wav("music.wav", 44100);
    audio_test::WriteText("sounds/segments.lua",
                          "AudioSegments = { { Name = 'Calm', File = '" + music + "' } }\n");
    audio::BassAudio& a = Start();
    LuaPlus::LuaState* state = script::CreateState();
    ASSERT_NE(state, nullptr);
    lua_State* L = state->GetCState();
    audio::Audio::RegisterLua(L);
    luabind::globals(L)["audio"] = static_cast<audio::Audio*>(&a);
    luabind::globals(L)["effect"] = effect;
    luabind::globals(L)["music"] = music;
    const int result = state->DoString(R"(
        assert(Audio ~= nil)
        local c = audio:PlaySoundEvent(effect, 1.0)
        assert(c ~= 0)
        local d = audio:PlaySound(effect, 0.5)
        assert(d ~= 0 and d ~= c)
        audio:StopSound(c)
        assert(audio:PlayMusic(music, 1.0, true) ~= 0)
        audio:StopAll()
        audio:SetSFXVolume(40)
        audio:SetMusicVolume(60)
        assert(audio:GetSFXVolume() == 40 and audio:GetMusicVolume() == 60)
        audio:PlaySegment("calm")
    )");
    EXPECT_EQ(result, 0) << state->GetLastError();
    EXPECT_EQ(a.GetSFXVolume(), 40);
    EXPECT_EQ(a.GetCurrentSegment(), "calm");
    EXPECT_NE(a.GetMusicChannel(), 0u);
    // No constructor: scripts cannot make their own.
    EXPECT_NE(state->DoString("local x = Audio()"), 0);
    LuaPlus::LuaState::Destroy(state);
}

}  // namespace
