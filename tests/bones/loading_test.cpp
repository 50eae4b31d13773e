/*
 * Loads biped animations from real files: descriptions written in Lua, the binary files they
 * convert to, a pack of many animations, and mounted archives. A test writes its inputs into the
 * relative folders anim and bganim, which the fixture empties first, then lets a manager load or
 * convert them. It checks the animations the manager holds, the files written, the captured log
 * and the messages to the fault handler. Log, mounts and loading callback are shared across tests,
 * so the fixture resets them. A fault recorder has to exist before the load it listens to, and an
 * archive has to be mounted before LoadAll.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "bones/biped_anim_manager.h"
#include "script/scripthelper.h"
#include "ui/ui_manager.h"
#include "util/file_io.h"
#include "util/log.h"
#include "vfs/archive.h"
#include "vfs/vfs.h"
#include "win32/windows.h"
#include "support/log_capture.h"
#include "support/fault_recorder.h"
#include "support/files.h"

namespace {

using testfiles::WriteText;

// This is a reference, so clearing it empties the capture's own buffer. The capture runs from
// Start in SetUp to Stop in TearDown.
std::string& g_Log = logcap::Text();

// The callback is registered with a null user pointer, so it counts in a global, which SetUp sets
// back to zero.
int g_LoadingCalls = 0;
void CountLoading(void*) { ++g_LoadingCalls; }

// Reads the bytes untranslated. A file that cannot be opened gives an empty vector, so a caller
// that indexes the result should assert its size first.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every test starts with empty "anim" and "bganim" folders in its work folder.
class LoadingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_Log.clear();
        g_LoadingCalls = 0;
        logcap::Start();
        for (const char* folder : {"anim", "bganim"}) {
            // A folder left from an earlier test makes this call fail, which does no harm: its
            // files are removed next. List returns a finished vector, so nothing is deleted while
            // the search is still open.
            CreateDirectoryA(folder, nullptr);
            for (const std::string& path : List(folder)) std::remove(path.c_str());
        }
        // A leftover pack would win over the descriptions in LoadInitial, so it is also removed by
        // its name.
        std::remove("anim/mega.pak");
    }
    void TearDown() override
    {
        logcap::Stop();
        // The UI manager and the file system are single instances, so a callback or a mounted
        // archive left behind would reach the next test.
        ui::GetUIMan().SetLoadingCallback(nullptr, nullptr);
        vfs::VFS::Instance().UnmountAll();
    }
    static std::vector<std::string> List(const char* folder)
    {
        std::vector<std::string> paths;
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA((std::string(folder) + "/*.*").c_str(), &data);
        if (find == INVALID_HANDLE_VALUE) return paths;
        do {
            // Folders are left out, so SetUp does not remove them and a test that creates one must
            // take it away itself. The search gives bare names, hence the folder in front.
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                paths.push_back(std::string(folder) + "/" + data.cFileName);
        } while (FindNextFileA(find, &data));
        FindClose(find);
        return paths;
    }
};

const char* const GOLDEN_SBP =
    "AnimationData = {\n"
    "  { Name = 'root', Height = 10.5, DefaultImg = 'img', DefaultsortL = 1, DefaultsortR = 2,\n"
    "    Frames = { { Pos = { 1.26, -0.04 }, Rot = -0.7 }, { Pos = { 0, 0 }, Rot = 90, Visible = false } } },\n"
    "}\n";

}  // namespace

// An animation that stands at its name but does not load whole is said to
// the game's fault handler once, with why; a missing one is the log's alone.
TEST_F(LoadingTest, AnimationsThatDoNotLoadAreSaidToTheFaultHandler)
{
    // The recorder's list is compared whole below, so a message for the missing file, a second one
    // for a broken file or another order would fail the test.
    faults::FaultRecorder faults;
    WriteText("anim/broken.sbp", "AnimationData = {\n");
    WriteText("anim/none.sbp", "Frames = {}\n");
    WriteText("anim/odd.sbp", "AnimationData = { { Name = 'a', Frames = { { Rot = 'x' } } } }\n");
    bones::BipedAnimManager manager;
    for (const char* file : {"anim/missing.sbp", "anim/broken.sbp", "anim/none.sbp", "anim/odd.sbp"})
        manager.LoadScript(file);
    WriteText("anim/mega.pak", "not an animation pack");
    manager.LoadInitial();
    const std::string without = "; the game shows no animation of it";
    EXPECT_EQ(faults.Said(),
              (std::vector<std::string>{
                  "anim/broken.sbp did not load: anim/broken.sbp:2: unexpected symbol near <eof>" + without,
                  "anim/none.sbp did not load: it holds no table AnimationData" + without,
                  "anim/odd.sbp is not used whole: its Rot is a string, not a number; the game uses the default in its "
                  "place",
                  "anim/mega.pak did not load: it is no animation pack the game can read whole; the game loads the "
                  "animations from their own files"}));
}

// Something at the pack's name that is no file it can read is said once,
// with what it is, as a pack that does not load is; the animations load
// from their own files.
TEST_F(LoadingTest, WhatStandsAtThePacksNameInPlaceOfAFileIsSaid)
{
    struct Case {
        testfiles::NotAFile what;
        const char* why;
    };
    const Case cases[] = {{testfiles::NotAFile::FOLDER, "it is a folder, not a file"},
                          {testfiles::NotAFile::FIFO, "it is a FIFO, not a file"},
                          {testfiles::NotAFile::LINK_TO_NOTHING, "it is a link to nothing"},
                          {testfiles::NotAFile::DEVICE, "it is not a file"}};
    for (const Case& c : cases) {
        faults::FaultRecorder faults;
        ASSERT_TRUE(testfiles::PlaceAt("anim/mega.pak", c.what)) << c.why;
        bones::BipedAnimManager manager;
        manager.LoadInitial();
        EXPECT_EQ(faults.Said(), std::vector<std::string>{"anim/mega.pak did not load: " + std::string(c.why) +
                                                          "; the game loads the animations from their own files"});
        // The name must be free for the next kind. remove_all also takes a folder, and with the
        // error code it reports a failure there instead of throwing.
        std::error_code error;
        std::filesystem::remove_all("anim/mega.pak", error);
    }
}

TEST_F(LoadingTest, GoldenDescriptionConvertsToTheGoldenFile)
{
    WriteText("anim/golden.sbp", GOLDEN_SBP);
    bones::BipedAnimManager manager;
    manager.LoadScript("anim/golden.sbp");
    const bones::BipedAnimation* pAnimation = manager.GetAnimation("golden");
    ASSERT_NE(pAnimation, nullptr) << g_Log;
    EXPECT_EQ(pAnimation->m_File, "anim/golden.sbp");
    // Positions are kept in twentieths and rotations in halves, cut towards zero: 1.26 * 20 = 25.2
    // gives 25, -0.04 * 20 = -0.8 gives 0, and -0.7 * 2 = -1.4 gives -1. Bit 0 of the flags means
    // visible and is set when the key does not say.
    const bones::BoneFrame& key = pAnimation->m_Bones[0].m_Frames[0];
    EXPECT_EQ(key.x, 25);
    EXPECT_EQ(key.y, 0);
    EXPECT_EQ(key.rotation, -1);
    EXPECT_EQ(key.flags, 1);
    EXPECT_EQ(pAnimation->m_Bones[0].m_Frames[1].flags, 0);
    EXPECT_EQ(manager.ExportBinaryAll(), 0);
    const std::vector<uint8_t> bytes = ReadFile("anim/golden.bpp");
    // 36 bytes for the animation, 136 for its one bone and 8 for each of two keys make 188. The
    // size is asserted because the next lines index into the bytes.
    ASSERT_EQ(bytes.size(), 188u);
    // Two frames of a thirtieth of a second are 66.67 ms, cut to 66.
    EXPECT_EQ(bytes[8], 66);  // length in ms
    // The box is stored in thousandths, low byte first, and comes from the stored key: 25 / 20 =
    // 1.25, not the 1.26 of the description.
    EXPECT_EQ(bytes[20] | (bytes[21] << 8), 1250);  // max.x
}

TEST_F(LoadingTest, DescriptionKeysAndTheirDefaults)
{
    WriteText("anim/keys.sbp",
              "AnimationData = {\n"
              "  { Name = 'a', DefaultsortL = 70000,\n"
              "    Frames = { { Pos = { 1, 2, 3 }, Rot = 10 }, 'not a table', { Visible = 0 }, { Pos = 'x' } } },\n"
              "  'not a bone',\n"
              "  { Name = 'b', DefaultsortL = 3, DefaultsortR = -4, Height = 'tall', Frames = {} },\n"
              "  { Name = 'c', Frames = { { Pos = { -3, 4 } } } },\n"
              "}\n");
    bones::BipedAnimManager manager;
    manager.LoadScript("anim/keys.sbp");
    const bones::BipedAnimation* pAnimation = manager.GetAnimation("keys");
    ASSERT_NE(pAnimation, nullptr) << g_Log;
    // An entry that is no table still takes a place, so the bone b after it is found at index 2,
    // not 1.
    ASSERT_EQ(pAnimation->GetBoneCount(), 4);
    const bones::BipedBone& a = pAnimation->m_Bones[0];
    EXPECT_EQ(a.m_SortLeft, 70000 - 65536);  // low 16 bits
    EXPECT_EQ(a.m_SortRight, a.m_SortLeft);   // defaults to the left key
    EXPECT_EQ(a.m_Image, "");
    ASSERT_EQ(a.GetFrameCount(), 4);
    EXPECT_EQ(a.m_Frames[0].x, 0);  // three entries: the default position
    // The 10 degrees are stored as 20 halves although the same key's Pos was refused: one unusable
    // value does not spoil the rest of a key.
    EXPECT_EQ(a.m_Frames[0].rotation, 20);
    EXPECT_EQ(a.m_Frames[0].flags, 1);
    EXPECT_EQ(a.m_Frames[1].flags, 0);  // not a table: a zero key, invisible
    // Plain Lua counts 0 as true, but the reader does not, so a description may write Visible = 0.
    EXPECT_EQ(a.m_Frames[2].flags, 0);  // Visible = 0 is false
    EXPECT_EQ(a.m_Frames[3].flags, 1);
    // An entry that is not a table leaves an empty bone without a message.
    EXPECT_EQ(pAnimation->m_Bones[1].m_Name, "");
    EXPECT_EQ(pAnimation->m_Bones[1].GetFrameCount(), 0);
    const bones::BipedBone& b = pAnimation->m_Bones[2];
    EXPECT_EQ(b.m_SortRight, -4);
    EXPECT_EQ(b.m_Height, 0.0f);
    EXPECT_NE(g_Log.find("Bone b in animation keys has no animations!"), std::string::npos) << g_Log;
    EXPECT_EQ(g_Log.find("Bone  in animation"), std::string::npos) << g_Log;
    EXPECT_EQ(pAnimation->m_FrameCount, 4);
    EXPECT_FLOAT_EQ(pAnimation->m_Min.x, -3.0f);
    EXPECT_FLOAT_EQ(pAnimation->m_Max.y, 4.0f);
}

TEST_F(LoadingTest, FrameCountAndLengthComeFromTheLongestBone)
{
    WriteText("anim/two.sbp",
              "local function Keys(n) local t = {} for i = 1, n do t[i] = { Rot = i } end return t end\n"
              "AnimationData = { { Name = 'ten', Frames = Keys(10) }, { Name = 'none' },\n"
              "                  { Name = 'twelve', Frames = Keys(12) } }\n");
    bones::BipedAnimManager manager;
    manager.LoadScript("anim/two.sbp");
    const bones::BipedAnimation* pAnimation = manager.GetAnimation("two");
    ASSERT_NE(pAnimation, nullptr) << g_Log;
    EXPECT_EQ(pAnimation->m_FrameCount, 12);
    // The comparison is exact, so the length must be the frame count times this very float;
    // another way to compute a thirtieth may round differently.
    EXPECT_EQ(pAnimation->m_Length, 12 * 0.033333335f);
    EXPECT_EQ(pAnimation->m_Bones[1].GetFrameCount(), 0);
    EXPECT_NE(g_Log.find("Bone none in animation two has no animations!"), std::string::npos) << g_Log;
}

TEST_F(LoadingTest, KeylessAnimationKeepsItsEmptyBox)
{
    WriteText("anim/empty.sbp", "AnimationData = { { Name = 'a' } }\n");
    bones::BipedAnimManager manager;
    manager.LoadScript("anim/empty.sbp");
    const bones::BipedAnimation* pAnimation = manager.GetAnimation("empty");
    ASSERT_NE(pAnimation, nullptr);
    // The box starts inside out, min at 10000 and max at -10000, so that the first key sets both.
    // Without keys it stays so, and a reader of the box must expect min above max.
    EXPECT_EQ(pAnimation->m_Min.x, 10000.0f);
    EXPECT_EQ(pAnimation->m_Max.y, -10000.0f);
    EXPECT_EQ(pAnimation->m_Length, 0.0f);
}

TEST_F(LoadingTest, LongNamesKeepTheirLastCharacters)
{
    // 70 characters, of which the 63 n at the end are kept, so the cut falls on the 7 x in front.
    const std::string longName = std::string(7, 'x') + std::string(63, 'n');
    WriteText("anim/long.sbp", "AnimationData = { { Name = '" + longName + "', Frames = { {} } } }\n");
    bones::BipedAnimManager manager;
    manager.LoadScript("anim/long.sbp");
    const bones::BipedAnimation* pAnimation = manager.GetAnimation("long");
    ASSERT_NE(pAnimation, nullptr);
    EXPECT_EQ(pAnimation->m_Bones[0].m_Name, std::string(63, 'n'));
    // The hash is taken from the whole name as read.
    EXPECT_NE(pAnimation->FindBone(longName), nullptr);
}

TEST_F(LoadingTest, TakenNameIsSkippedSilently)
{
    WriteText("anim/walk.sbp", "AnimationData = { { Name = 'first', Frames = { {} } } }\n");
    // The title matches walk apart from letter case, and the folder does not count, so both files
    // claim one animation name and the first one loaded keeps it.
    WriteText("bganim/WALK.sbp", "AnimationData = { { Name = 'second', Frames = { {} } } }\n");
    bones::BipedAnimManager manager;
    manager.LoadScript("anim/walk.sbp");
    g_Log.clear();
    manager.LoadScript("bganim/WALK.sbp");
    EXPECT_EQ(g_Log, "");
    EXPECT_EQ(manager.GetAnimationC(), 1);
    EXPECT_EQ(manager.GetAnimation("walk")->m_Bones[0].m_Name, "first");
}

// A path longer than a name field is kept whole, so the export lands beside
// its source; the animation's name keeps the last 63 characters of its title.
TEST_F(LoadingTest, LongPathsExportBesideTheirSource)
{
    const std::string title = "Tree_" + std::string(70, 'x');
    WriteText("bganim/" + title + ".sbp", "AnimationData = { { Name = 'a', Frames = { {} } } }\n");
    bones::BipedAnimManager manager;
    EXPECT_EQ(manager.ConvertAnimations(), 0) << g_Log;
    // The export lower-cases the file name, so the T is looked for as t; all 75 characters of the
    // title remain in the path.
    std::string lower = title;
    lower[0] = 't';
    EXPECT_TRUE(util::FileExists("bganim/" + lower + ".bpp"));
    ASSERT_EQ(manager.GetAnimationC(), 1);
    // Of the 75 characters the first 12 are cut, Tree_ among them, which leaves 63 x.
    EXPECT_EQ(manager.GetSet().begin()->second->m_Name, title.substr(title.size() - 63));
}

struct BrokenScript {
    const char* name;
    const char* text;  // null: no file at all
    const char* message;
};

class BrokenScripts : public LoadingTest, public ::testing::WithParamInterface<BrokenScript> {};

TEST_P(BrokenScripts, AreNotAdded)
{
    const BrokenScript& c = GetParam();
    if (c.text) WriteText("anim/broken.sbp", c.text);
    bones::BipedAnimManager manager;
    manager.LoadScript("anim/broken.sbp");
    EXPECT_EQ(manager.GetAnimationC(), 0);
    // The shorter message is the beginning of the longer one, so searching for it would also match
    // a file without the table. The two last cases therefore ask for the longer text.
    EXPECT_NE(g_Log.find(c.message), std::string::npos) << g_Log;
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, BrokenScripts,
    ::testing::Values(BrokenScript{"Missing", nullptr, "Unable to load biped data anim/broken.sbp!"},
                      BrokenScript{"Syntax", "AnimationData = {", "Unable to load biped data anim/broken.sbp!"},
                      BrokenScript{"Raises", "error('no')", "Unable to load biped data anim/broken.sbp!"},
                      BrokenScript{"NoTable", "Animation = {}",
                                   "Unable to load biped data anim/broken.sbp! It defines no table AnimationData"},
                      BrokenScript{"NotATable", "AnimationData = 5",
                                   "Unable to load biped data anim/broken.sbp! It defines no table AnimationData"}),
    [](const ::testing::TestParamInfo<BrokenScript>& info) { return std::string(info.param.name); });

TEST_F(LoadingTest, LoadingCallbackRunsForEveryDescription)
{
    ui::GetUIMan().SetLoadingCallback(CountLoading, nullptr);
    WriteText("anim/a.sbp", "AnimationData = {}\n");
    WriteText("anim/b.sbp", "AnimationData = {}\n");
    bones::BipedAnimManager manager;
    manager.LoadScript("anim/a.sbp");
    manager.LoadScript("anim/b.sbp");
    EXPECT_EQ(g_LoadingCalls, 2);
}

TEST_F(LoadingTest, MemoryUsageCountsRecordsNamesAndKeys)
{
    WriteText("anim/m.sbp",
              "AnimationData = { { Name = 'abc', DefaultImg = 'hello', Frames = { {}, {}, {} } },\n"
              "                  { Name = 'de', Frames = { {} } } }\n");
    bones::BipedAnimManager manager;
    manager.LoadScript("anim/m.sbp");
    // 160 for the animation and 28 for each of two bones, then the characters of the names and the
    // image, 3 + 5 and 2, and 8 bytes for each of 3 + 1 keys: 160 + 56 + 32 + 10 = 258.
    EXPECT_EQ(manager.GetMemoryUsage(), 160 + 28 * 2 + (3 + 5 + 8 * 3) + (2 + 8 * 1));
}

// Conversion takes the descriptions of both folders in sorted order and
// writes each beside its source, lower-cased.
TEST_F(LoadingTest, ConvertWritesEveryDescription)
{
    WriteText("anim/Walk.sbp", "AnimationData = { { Name = 'a', Frames = { { Rot = 1 } } } }\n");
    WriteText("anim/run.sbp", "AnimationData = { { Name = 'a', Frames = { { Rot = 2 } } } }\n");
    WriteText("bganim/tree.sbp", "AnimationData = { { Name = 'a', Frames = { { Rot = 3 } } } }\n");
    WriteText("anim/notes.txt", "not an animation");
    // Sorting goes by character code, so the capital W comes before r. The list keeps the case
    // found on disk and leaves out notes.txt.
    EXPECT_EQ(bones::ListDiskScripts(),
              (std::vector<std::string>{"anim/Walk.sbp", "anim/run.sbp", "bganim/tree.sbp"}));
    bones::BipedAnimManager manager;
    EXPECT_EQ(manager.ConvertAnimations(), 0);
    EXPECT_EQ(ReadFile("anim/walk.bpp").size(), 36u + 136u + 8u);
    EXPECT_EQ(ReadFile("anim/run.bpp").size(), 36u + 136u + 8u);
    EXPECT_EQ(ReadFile("bganim/tree.bpp").size(), 36u + 136u + 8u);
    EXPECT_EQ(manager.GetAnimation("walk")->m_File, "anim/Walk.sbp");
}

// The pack found at first use takes precedence over descriptions of the same
// names, also when converting; its animations are not exported.
TEST_F(LoadingTest, PackTakesPrecedence)
{
    {
        bones::BipedAnimManager writer;
        WriteText("anim/walk.sbp", "AnimationData = { { Name = 'from_pack', Frames = { {} } } }\n");
        writer.LoadScript("anim/walk.sbp");
        writer.SavePak("anim/mega.pak");
    }
    // Same animation name, other bone: the bone's name now tells whether walk came from the pack
    // or from the disk.
    WriteText("anim/walk.sbp", "AnimationData = { { Name = 'from_disk', Frames = { {} } } }\n");
    WriteText("anim/run.sbp", "AnimationData = { { Name = 'run', Frames = { {} } } }\n");

    bones::BipedAnimManager manager;
    manager.LoadInitial();
    EXPECT_NE(g_Log.find("Loaded animations from PAK file"), std::string::npos) << g_Log;
    // One animation means that LoadInitial stopped at the pack; run, which also stands on disk,
    // comes in with the conversion below.
    ASSERT_EQ(manager.GetAnimationC(), 1);
    EXPECT_EQ(manager.GetAnimation("walk")->m_Bones[0].m_Name, "from_pack");

    EXPECT_EQ(manager.ConvertAnimations(), 0);
    EXPECT_EQ(manager.GetAnimation("walk")->m_Bones[0].m_Name, "from_pack");
    EXPECT_NE(manager.GetAnimation("run"), nullptr);
    EXPECT_TRUE(util::FileExists("anim/run.bpp"));
    EXPECT_FALSE(util::FileExists("anim/walk.bpp"));
    // A file named by the extension alone would mean that an animation had been exported with an
    // empty source path.
    EXPECT_FALSE(util::FileExists(".bpp"));
}

TEST_F(LoadingTest, PackOfAnotherVersionFallsBackToTheDescriptions)
{
    WriteText("anim/walk.sbp", "AnimationData = { { Name = 'from_disk', Frames = { {} } } }\n");
    {
        bones::BipedAnimManager writer;
        writer.LoadScript("anim/walk.sbp");
        writer.SavePak("anim/mega.pak");
    }
    std::vector<uint8_t> pak = ReadFile("anim/mega.pak");
    pak[4] = 3;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the manager opens the pack.
    std::ofstream("anim/mega.pak", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(pak.data()), static_cast<std::streamsize>(pak.size()));
    bones::BipedAnimManager manager;
    manager.LoadInitial();
    EXPECT_NE(g_Log.find("Error in PAK Version #"), std::string::npos) << g_Log;
    ASSERT_NE(manager.GetAnimation("walk"), nullptr);
    EXPECT_EQ(manager.GetAnimation("walk")->m_File, "anim/walk.sbp");
}

// With a mounted archive the binary animations and descriptions inside it
// are loaded, and the loose descriptions on disk are not.
TEST_F(LoadingTest, LoadAllReadsTheMountedArchives)
{
    WriteText("anim/inner.sbp", "AnimationData = { { Name = 'x', Frames = { { Rot = 4 } } } }\n");
    {
        bones::BipedAnimManager writer;
        writer.LoadScript("anim/inner.sbp");
        writer.ExportBinaryAll();
    }
    WriteText("bganim/other.sbp", "AnimationData = { { Name = 'y', Frames = { {}, {} } } }\n");
    {
        vfs::Archive archive;
        ASSERT_TRUE(archive.AddFile("anim/inner.bpp"));
        // inner goes in twice, as binary and as description. Both give the same animation name, so
        // the count below is 2, not 3.
        ASSERT_TRUE(archive.AddFile("anim/inner.sbp"));
        ASSERT_TRUE(archive.AddFile("bganim/other.sbp"));
        ASSERT_TRUE(archive.SaveArchive("anims.arc"));
    }
    // What was packed is removed from the disk, so what loads below can only come from the
    // archive. This has to wait until SaveArchive is done.
    std::remove("anim/inner.bpp");
    std::remove("anim/inner.sbp");
    std::remove("bganim/other.sbp");
    WriteText("anim/loose.sbp", "AnimationData = {}\n");
    ASSERT_NE(vfs::VFS::Instance().MountArchive("anims.arc", false), nullptr);

    bones::BipedAnimManager manager;
    manager.LoadAll();
    EXPECT_EQ(manager.GetAnimationC(), 2) << g_Log;
    ASSERT_NE(manager.GetAnimation("inner"), nullptr);
    EXPECT_EQ(manager.GetAnimation("inner")->m_Bones[0].m_Frames[0].rotation, 8);
    ASSERT_NE(manager.GetAnimation("other"), nullptr);
    EXPECT_EQ(manager.GetAnimation("other")->m_FrameCount, 2);
    EXPECT_EQ(manager.GetAnimation("loose"), nullptr);
}

// The script function through a real state: it converts, and when an export
// fails it raises an error naming the count so the calling build step fails.
TEST_F(LoadingTest, ScriptFunctionConvertsAndRaisesWhenAnExportFails)
{
    std::ofstream("anim/lua_walk.sbp") << "AnimationData = { { Name = 'a', Frames = { { Rot = 1 } } } }\n";
    std::ofstream("bganim/lua_tree.sbp") << "AnimationData = { { Name = 'b', Frames = { { Rot = 2 } } } }\n";

    LuaPlus::LuaState* pState = script::CreateState();
    ASSERT_NE(pState, nullptr);
    bones::BipedAnimManager::RegisterLua(pState->GetCState());
    EXPECT_EQ(pState->DoString("ConvertAnimations()"), 0) << pState->GetLastError();
    EXPECT_TRUE(util::FileExists("anim/lua_walk.bpp"));
    EXPECT_TRUE(util::FileExists("bganim/lua_tree.bpp"));
    EXPECT_NE(bones::BipedAnimManager::Instance().GetAnimation("lua_tree"), nullptr);

    // A folder at one export's own name cannot be replaced by its file.
    std::remove("anim/lua_walk.bpp");
    // Both outputs go, so the second run has to write lua_tree.bpp again: one failing export must
    // not stop the others.
    std::remove("bganim/lua_tree.bpp");
    ASSERT_TRUE(CreateDirectoryA("anim/lua_walk.bpp", nullptr));
    g_Log.clear();
    // DoString returns 0 on success, so a raised error shows as another value, and its text is
    // read from the state.
    EXPECT_NE(pState->DoString("ConvertAnimations()"), 0);
    EXPECT_NE(pState->GetLastError().find("ConvertAnimations: 1 animation could not be exported"), std::string::npos)
        << pState->GetLastError();
    EXPECT_NE(g_Log.find("Unable to open file anim/lua_walk.bpp for exporting animation lua_walk: a folder has "
                         "that name"),
              std::string::npos)
        << g_Log;
    EXPECT_TRUE(util::FileExists("bganim/lua_tree.bpp"));
    // SetUp removes files but not folders, so this one would stay and block the export in a later
    // run.
    RemoveDirectoryA("anim/lua_walk.bpp");
    LuaPlus::LuaState::Destroy(pState);
}

namespace {
struct BrokenSourceCase {
    const char* name;
    const char* text;
    const char* logged = "Unable to load biped data anim/broken.sbp!";
};
// gtest finds this function through the namespace of the type, and prints the case's name instead
// of its raw bytes.
void PrintTo(const BrokenSourceCase& c, std::ostream* os) { *os << c.name; }
class BrokenSource : public LoadingTest, public ::testing::WithParamInterface<BrokenSourceCase> {};
}  // namespace

// A description that does not load is an animation that was not exported: the
// script function raises, so the tool's build step fails, and every other
// description is still written.
TEST_P(BrokenSource, CountsAsNotExportedWhileTheOthersAreWritten)
{
    WriteText("anim/good.sbp", "AnimationData = { { Name = 'a', Frames = { { Rot = 1 } } } }\n");
    WriteText("anim/broken.sbp", GetParam().text);
    WriteText("bganim/tree.sbp", "AnimationData = { { Name = 'b', Frames = { { Rot = 2 } } } }\n");
    bones::BipedAnimManager manager;
    // The result counts descriptions that gave no export, so the broken file adds 1 although the
    // manager holds no animation of it.
    EXPECT_EQ(manager.ConvertAnimations(), 1) << g_Log;
    EXPECT_NE(g_Log.find(GetParam().logged), std::string::npos) << g_Log;
    EXPECT_TRUE(util::FileExists("anim/good.bpp"));
    EXPECT_TRUE(util::FileExists("bganim/tree.bpp"));
    EXPECT_FALSE(util::FileExists("anim/broken.bpp"));

    // The script function works on the shared manager, not on the one above, and must report the
    // same single failure.
    LuaPlus::LuaState* pState = script::CreateState();
    ASSERT_NE(pState, nullptr);
    bones::BipedAnimManager::RegisterLua(pState->GetCState());
    EXPECT_NE(pState->DoString("ConvertAnimations()"), 0);
    EXPECT_NE(pState->GetLastError().find("ConvertAnimations: 1 animation could not be exported"), std::string::npos)
        << pState->GetLastError();
    LuaPlus::LuaState::Destroy(pState);
}

// The shared table is short to write, but 40,000 bones times 100,000 keys would make 4 billion
// keys. The last case makes 40 * 50,000 = 2 million keys of 8 bytes, about 16 MB, yet each key
// costs several reads, for Pos, its two numbers and Rot, which goes past 4,194,304.
INSTANTIATE_TEST_SUITE_P(
    Sources, BrokenSource,
    ::testing::Values(BrokenSourceCase{"SyntaxError", "AnimationData = { { Name = 'a', Frames = {\n"},
                      BrokenSourceCase{"RuntimeError", "error('no animation today')\n"},
                      BrokenSourceCase{"NoAnimationData", "Animation = {}\n"},
                      // More than one description may make: the keys of one
                      // table named by every bone, or bones alone.
                      BrokenSourceCase{"OneTableNamedByManyBones",
                                       "local k = {} for i = 1, 100000 do k[i] = { Rot = 1 } end\n"
                                       "AnimationData = {} for b = 1, 40000 do AnimationData[b] = { Frames = k } end\n"},
                      BrokenSourceCase{"TooManyBones", "AnimationData = {} for b = 1, 200000 do AnimationData[b] = 0 end\n"},
                      // Within what a description may make (a .bpp of 16 MB),
                      // but two million keys to read: past the read budget.
                      BrokenSourceCase{"KeysPastTheReadBudget",
                                       "local k = {} for i = 1, 50000 do k[i] = { Pos = { 1, 2 }, Rot = 3 } end\n"
                                       "AnimationData = {} for b = 1, 40 do AnimationData[b] = { Frames = k } end\n",
                                       "Unable to load anim/broken.sbp! Reading it ran out of its read budget of "
                                       "4,194,304 elements and string bytes"}),
    [](const ::testing::TestParamInfo<BrokenSourceCase>& info) { return std::string(info.param.name); });

namespace {

// Writes the value low byte first whatever the machine's own order: 0x01020304 at 8 puts 04, 03,
// 02, 01 into bytes 8 to 11. The vector must already reach that far, since nothing is appended.
void PutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int b = 0; b < 4; ++b) bytes[at + b] = static_cast<uint8_t>(value >> (8 * b));
}

// A pack archive of one entry `name` whose table claims `claimed` bytes,
// deflated from a megabyte of stored bytes: as much as deflate could make
// of them.
void WriteClaimingArchive(const std::string& path, const std::string& name, uint32_t claimed)
{
    // 1,048,576 bytes of filler. A claim of 1 << 30 is 1024 times as much, just within the roughly
    // 1032 to 1 that deflate can reach, so the ratio alone does not rule the entry out.
    const std::vector<uint8_t> stored(1u << 20, 0x78);
    std::vector<uint8_t> record(vfs::FILE_ENTRY_SIZE, 0);
    // The record is zeroed, so the zeros after the name end it. The name must stay shorter than
    // 256 characters, because the number fields begin there.
    std::copy(name.begin(), name.end(), record.begin());
    const uint32_t fields[] = {vfs::ARCHIVE_HEADER_SIZE, static_cast<uint32_t>(stored.size()), 0, claimed,
                               vfs::ENTRY_COMPRESSED};
    for (int i = 0; i < 5; ++i) PutWord(record, 256 + 4 * i, fields[i]);
    // compressBound gives room for the worst case; compress2 then puts the real length into
    // tocSize, and the table is cut to it before its size goes into the header.
    uLongf tocSize = compressBound(static_cast<uLong>(record.size()));
    std::vector<uint8_t> toc(tocSize);
    // A failed ASSERT leaves this helper but not the test that called it, and it compiles here
    // because the helper returns void.
    ASSERT_EQ(compress2(toc.data(), &tocSize, record.data(), static_cast<uLong>(record.size()), 9), Z_OK);
    toc.resize(tocSize);
    std::vector<uint8_t> file(vfs::ARCHIVE_HEADER_SIZE, 0);
    // The file is laid out as header, stored bytes, table. The table's offset is therefore header
    // size plus stored size, and the order of the inserts below must match it.
    const uint32_t header[] = {vfs::ARCHIVE_MAGIC,
                               vfs::ARCHIVE_VERSION,
                               1,
                               static_cast<uint32_t>(vfs::ARCHIVE_HEADER_SIZE + stored.size()),
                               static_cast<uint32_t>(toc.size()),
                               vfs::FILE_ENTRY_SIZE,
                               vfs::ARCHIVE_HEADER_SIZE,
                               static_cast<uint32_t>(stored.size()),
                               claimed};
    for (int i = 0; i < 9; ++i) PutWord(file, 4 * i, header[i]);
    file.insert(file.end(), stored.begin(), stored.end());
    file.insert(file.end(), toc.begin(), toc.end());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

}  // namespace

// A binary animation in a mounted archive that is no animation is said to
// the game's fault handler once; one whose name a first archive already
// gave (a mod's archive mounted over the game's holds the same file) loads
// from the first and is no fault, though the second copy does not load.
TEST_F(LoadingTest, BinaryAnimationsThatDoNotLoadAreSaidOnceAndAnOverriddenOneIsNot)
{
    WriteText("anim/walk.sbp", "AnimationData = { { Name = 'x', Frames = { { Rot = 4 } } } }\n");
    {
        bones::BipedAnimManager writer;
        ASSERT_TRUE(writer.LoadScript("anim/walk.sbp"));
        ASSERT_EQ(writer.ExportBinaryAll(), 0);
    }
    std::remove("anim/walk.sbp");
    WriteText("anim/broken.bpp", "no animation at all, only words");
    // game.arc holds walk and the broken file, mod.arc just a second copy of walk. The broken file
    // is thus met once, and a second message would have to come from a copy of walk.
    for (const char* pack : {"game.arc", "mod.arc"}) {
        vfs::Archive archive;
        ASSERT_TRUE(archive.AddFile("anim/walk.bpp"));
        if (std::string(pack) == "game.arc") {
            ASSERT_TRUE(archive.AddFile("anim/broken.bpp"));
        }
        ASSERT_TRUE(archive.SaveArchive(pack));
    }
    std::remove("anim/walk.bpp");
    std::remove("anim/broken.bpp");
    ASSERT_NE(vfs::VFS::Instance().MountArchive("game.arc", false), nullptr);
    ASSERT_NE(vfs::VFS::Instance().MountArchive("mod.arc", false), nullptr);

    faults::FaultRecorder faults;
    bones::BipedAnimManager manager;
    manager.LoadAll();
    EXPECT_NE(manager.GetAnimation("walk"), nullptr) << g_Log;
    EXPECT_EQ(manager.GetAnimation("broken"), nullptr);
    EXPECT_EQ(faults.Said(), (std::vector<std::string>{"anim/broken.bpp did not load: it is no animation the game "
                                                       "can read; the game shows no animation of it"}))
        << g_Log;
}

// An archive's entry that claims more than the engine reads of a file whole
// is refused by its size, and the fault says so, not only that it cannot be
// read.
TEST_F(LoadingTest, AnArchivedAnimationPastTheReadBudgetIsSaidWithItsSize)
{
    // 1 << 30 is 1,073,741,824 bytes, four times the budget of 268,435,456, so the size claimed in
    // the archive's table is enough to refuse the entry.
    WriteClaimingArchive("big.arc", "anim/big.bpp", 1u << 30);
    ASSERT_NE(vfs::VFS::Instance().MountArchive("big.arc", false), nullptr);
    faults::FaultRecorder faults;
    bones::BipedAnimManager manager;
    manager.LoadAll();
    EXPECT_EQ(manager.GetAnimationC(), 0);
    EXPECT_EQ(faults.Said(),
              (std::vector<std::string>{"anim/big.bpp did not load: it is 1,073,741,824 bytes, past the read budget "
                                        "of 268,435,456 bytes of a file read whole; the game shows no animation of "
                                        "it, nor of the files after it"}))
        << g_Log;
}
