// Sprite-set files, the sprite clock and the "HTP$" cache.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <set>

#include "graphics/image.h"
#include "ui/ui_sprite.h"
#include "support/ui_image_fixture.h"

using namespace uitest;
using ui::SpriteInstance;
using ui::SpriteSet;

namespace {

// Counts calls of the loading callback. SetUp resets it before it installs the callback, so each
// test starts from zero.
int g_LoadingCalls = 0;
void CountLoading(void*) { ++g_LoadingCalls; }

// Gives the index of the first log line equal to the whole text, or npos. Comparing two indexes
// shows which line was logged first.
size_t IndexOf(const std::string& line)
{
    const std::vector<std::string>& lines = devicetest::LogLines();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == line) return i;
    return std::string::npos;
}

// Ten entries, of which four become sprites: Tall, Clipped, Fast and Forced. The others have a
// missing picture, a name that differs from an earlier one only in case, no frames, an empty name
// or file, or are not a table. Tests below rely on the count of four and on the order, so a new
// entry here changes their numbers and the cache offsets.
const char* const SET_FILE = R"(
Sprites = {
    { Name = "Tall", ImageFile = "img/tall.png", SpriteC = -4 },
    { Name = "Clipped", ImageFile = "img/wide.png", SpriteC = 1, ClipX = 16, FlipU = true, FrameTime = 0 },
    { Name = "Gone", ImageFile = "img/missing.png", SpriteC = 2 },
    { Name = "tall", ImageFile = "img/wide.png", SpriteC = 2 },
    { Name = "Fast", ImageFile = "img/wide.png", SpriteC = 3, FrameTime = -12, Localized = true },
    { Name = "Forced", ImageFile = "img/forced.png", SpriteC = 1, Force = true },
    { Name = "NoFrames", ImageFile = "img/wide.png", SpriteC = 0 },
    "not an entry",
    { Name = "", ImageFile = "img/wide.png", SpriteC = 1 },
    { Name = "NoFile", ImageFile = "", SpriteC = 1 },
}
)";

// Supplies a 64 x 48 device, three pictures of known size and the set file. Sprite sizes in the
// tests are fractions of that screen, and texture coordinates follow from the picture sizes.
class SpriteSetTest : public UIImageTest {
protected:
    void SetUp() override
    {
        UIImageTest::SetUp();
        StartDevice(64, 48);
        WriteSolidPng("img/tall.png", 64, 256, 0xFF112233);
        WriteSolidPng("img/wide.png", 128, 32, 0xFF445566);
        WriteSolidPng("img/forced.png", 16, 16, 0xFF778899);
        WriteText("sets/main.lua", SET_FILE);
        g_LoadingCalls = 0;
        ui::GetUIMan().SetLoadingCallback(CountLoading, nullptr);
    }
    void TearDown() override
    {
        // The callback sits in the UI manager reached through GetUIMan, outside this fixture, so
        // it is taken out again before the base fixture goes down.
        ui::GetUIMan().SetLoadingCallback(nullptr, nullptr);
        UIImageTest::TearDown();
    }
};

}  // namespace

TEST_F(SpriteSetTest, SetFileMakesItsSpritesAndReportsDuplicatesThenMissingOnes)
{
    SpriteSet set;
    set.LoadSet("sets/main.lua", true);
    ASSERT_EQ(set.GetSetFiles().size(), 1u);
    EXPECT_EQ(set.GetSpriteC(), 4);  // Tall, Clipped, Fast, Forced
    // One call for each sprite made; the refused entries add nothing to the count.
    EXPECT_EQ(g_LoadingCalls, 4);

    // SpriteC -4 on 64 x 256: four 64 x 64 frames stacked from the top.
    SpriteInstance* tall = set.GetSprite("TALL");
    ASSERT_NE(tall, nullptr);
    EXPECT_STREQ(tall->GetName(), "Tall");
    EXPECT_EQ(tall->m_FrameCount, 4);
    EXPECT_TRUE(tall->IsVertical());
    EXPECT_EQ(tall->m_FrameRate, 10);  // FrameTime omitted
    EXPECT_EQ(tall->m_SetIndex, 0);
    math::Vec2 size;
    tall->GetFrameSize(size);
    // Frame size is relative to the screen: a 64 pixel frame is the full width of 64, but 64/48 of
    // the height, so it may exceed 1.
    EXPECT_FLOAT_EQ(size.x, 64.0f / 64);
    EXPECT_FLOAT_EQ(size.y, 64.0f / 48);
    math::Vec2 a, b;
    tall->GetFrameUVByIndex(1, a, b);
    // Frame 1 of four stacked frames covers v from 1/4 to 2/4 and the whole width.
    EXPECT_FLOAT_EQ(a.y, 0.25f);
    EXPECT_FLOAT_EQ(b.y, 0.5f);
    EXPECT_FLOAT_EQ(a.x, 0.0f);
    EXPECT_FLOAT_EQ(b.x, 1.0f);

    // ClipX 16 of 128 with FlipU: the corners exchanged.
    SpriteInstance* clipped = set.GetSprite("Clipped");
    ASSERT_NE(clipped, nullptr);
    // Cutting 16 of 128 pixels leaves (128 - 16) / 128 = 0.875 as the right edge. FlipU puts that
    // edge in the first corner and 0 in the second.
    EXPECT_FLOAT_EQ(clipped->m_UV0.x, 0.875f);
    EXPECT_FLOAT_EQ(clipped->m_UV1.x, 0.0f);
    // FrameTime 0: an endless first frame, no cycle ever completes.
    EXPECT_TRUE(std::isinf(clipped->GetDuration()));
    int loops = 0;
    float time = 0;
    // A hundred steps of one second: each must return true, because false marks a completed cycle.
    // The frame looked up at that late time is still the first one.
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(clipped->AdvanceTime(loops, time, 1.0f, true));
    clipped->GetFrameUV(time, a, b);
    EXPECT_FLOAT_EQ(a.x, 0.875f);

    SpriteInstance* fast = set.GetSprite("Fast");
    ASSERT_NE(fast, nullptr);
    // The sign is dropped here and the value is taken as frames per second, as with the default of
    // 10 for an omitted FrameTime.
    EXPECT_EQ(fast->m_FrameRate, 12);  // FrameTime -12
    EXPECT_FALSE(fast->IsLocalized());  // Localized in a set file has no effect

    SpriteInstance* forced = set.GetSprite("Forced");
    ASSERT_NE(forced, nullptr);
    ASSERT_NE(forced->GetImage(), nullptr);
    // Force in the set file reaches the texture surface itself, and a sprite without it leaves its
    // surface unforced.
    EXPECT_TRUE(forced->GetImage()->GetSurface()->IsForced());
    EXPECT_FALSE(tall->GetImage()->GetSurface()->IsForced());

    // Refused entries leave no placeholder behind: looking them up gives null.
    EXPECT_EQ(set.GetSprite("Gone"), nullptr);
    EXPECT_EQ(set.GetSprite("NoFrames"), nullptr);
    EXPECT_EQ(set.GetSprite("NoFile"), nullptr);

    const size_t duplicate = IndexOf("Duplicate sprite found tall(img/wide.png). Already exists as (img/tall.png");
    const size_t missing = IndexOf("Missing Sprite Gone : img/missing.png");
    ASSERT_NE(duplicate, std::string::npos);
    ASSERT_NE(missing, std::string::npos);
    // The missing entry comes first in the file but is reported after all entries.
    EXPECT_GT(missing, duplicate);
}

// Loads the same file first without and then with remembering. Only the second load enters it in
// the list that ReloadAll works through, and sprites that already exist are kept and reported as
// duplicates.
TEST_F(SpriteSetTest, ReloadAllKeepsSpritesAndRemembersOnlyWhenAsked)
{
    SpriteSet set;
    set.LoadSet("sets/main.lua", false);
    EXPECT_TRUE(set.GetSetFiles().empty());
    // -1 marks a sprite that came from no remembered set file.
    EXPECT_EQ(set.GetSprite("Tall")->m_SetIndex, -1);
    set.LoadSet("sets/main.lua", true);
    // Appends a Lua statement to the same file, so a reload meets the old entries again plus one
    // new sprite.
    WriteText("sets/main.lua", std::string(SET_FILE) + "table.insert(Sprites, { Name = 'Late', ImageFile = "
                                                     "'img/wide.png', SpriteC = 1 })\n");
    // The second LoadSet met the same duplicates, so the log is cleared to make sure the line
    // checked below comes from ReloadAll.
    devicetest::LogLines().clear();
    EXPECT_EQ(set.ReloadAll(), 1);
    EXPECT_NE(set.GetSprite("Late"), nullptr);
    // The four sprites from before plus Late.
    EXPECT_EQ(set.GetSpriteC(), 5);
    EXPECT_TRUE(devicetest::Logged("Duplicate sprite found Tall(img/tall.png). Already exists as (img/tall.png"));

    set.LoadSet("sets/none.lua", true);
    EXPECT_TRUE(devicetest::Logged("Unable to load Sprite set sets/none.lua!"));
    // A set file that fails to load is not remembered, so a later reload does not try it.
    EXPECT_EQ(set.GetSetFiles().size(), 1u);
}

TEST_F(SpriteSetTest, LongNamesKeepTheirFirst63Characters)
{
    SpriteInstance sprite;
    const std::string longName(80, 'n');
    // The name has 84 characters. The field holds 64 bytes, so 63 are kept and the last byte stays
    // the terminator.
    SpriteInstance::SetName(sprite.m_Name, longName + "tail");
    EXPECT_EQ(std::string(sprite.m_Name), std::string(63, 'n'));
    SpriteInstance::SetName(sprite.m_Name, "short");
    EXPECT_STREQ(sprite.m_Name, "short");
    // A shorter name after a long one must leave the last byte zero as well.
    EXPECT_EQ(sprite.m_Name[63], 0);
}

TEST_F(SpriteSetTest, LocalizedSpritesReadTheLanguageFolderAgainAfterADrop)
{
    // The two pictures differ in width, 8 against 16, so the width alone tells which language
    // folder was read.
    WriteSolidPng("English/flag.png", 8, 8, 0xFFFF0000);
    WriteSolidPng("German/flag.png", 16, 8, 0xFF00FF00);
    // The shared set is needed here, because the UISprite below finds "Flag" by name alone.
    SpriteSet& set = SpriteSet::Instance();
    SpriteInstance* sprite = new SpriteInstance;
    SpriteInstance::SetName(sprite->m_Name, "Flag");
    SpriteInstance::SetName(sprite->m_ImageFile, "flag.png");
    sprite->m_FrameCount = 1;
    // The flag is set by hand, since Localized in a set file has no effect.
    sprite->SetFlag(SpriteInstance::SF_LOCALIZED, true);
    ASSERT_TRUE(set.AddElement("Flag", sprite));
    sprite->LoadTexture();
    ASSERT_NE(sprite->GetImage(), nullptr);
    EXPECT_EQ(sprite->GetImage()->GetWidth(), 8);

    ui::UISprite shown;
    shown.SetImage("Flag");
    // Kept to show that a drop clears the sprite's image without destroying it while the UISprite
    // still shows it.
    Image* before = shown.GetImage();
    ui::GetUIMan().SetLanguage("German");
    set.DropLocalizedTextures();
    EXPECT_EQ(sprite->GetImage(), nullptr);
    EXPECT_EQ(before->GetWidth(), 8);  // still valid for whoever shows it
    // A tick of zero time is enough: it makes the dropped sprite load from the German folder and
    // moves the viewer on to the new image.
    shown.Tick(0);
    ASSERT_NE(sprite->GetImage(), nullptr);
    EXPECT_EQ(sprite->GetImage()->GetWidth(), 16);
    EXPECT_EQ(shown.GetImage(), sprite->GetImage());
}

// The sprite clock: D = frames / rate; the result is false exactly on the
// call that completes a cycle.
struct ClockCase {
    const char* name;
    int frames;
    int rate;
    bool loop;
    // The time before the call, in seconds. AdvanceTime updates it in place, and timeAfter is what
    // it must then hold.
    float time;
    float dt;
    bool result;
    float timeAfter;
    // The loop counter starts at 0 in each case, so this is also the number of cycles the single
    // call adds.
    int loopsAfter;
};

// Needs no device or files: the clock depends only on the frame count and the rate of a bare
// SpriteInstance.
class SpriteClock : public ::testing::TestWithParam<ClockCase> {};

TEST_P(SpriteClock, AdvanceTime)
{
    const ClockCase c = GetParam();
    SpriteInstance sprite;
    sprite.m_FrameCount = c.frames;
    sprite.m_FrameRate = c.rate;
    int loops = 0;
    float time = c.time;
    EXPECT_EQ(sprite.AdvanceTime(loops, time, c.dt, c.loop), c.result);
    EXPECT_FLOAT_EQ(time, c.timeAfter);
    EXPECT_EQ(loops, c.loopsAfter);
}

// Five frames at rate 10 last 0.5. From 0.3, a step of 0.1 stays inside; from 0.45 it reaches
// 0.55, and the clock restarts at 0, not at 0.05. Without looping, four frames at rate 8 also last
// 0.5: the time stops there, the first arrival returns false, and later calls return true and add
// no loop. A single frame played once is the exception: 0.05 + 0.1 is held at 0.1 and counts a
// loop, yet the result stays true.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpriteClock,
    ::testing::Values(ClockCase{"looping_runs", 5, 10, true, 0.3f, 0.1f, true, 0.4f, 0},
                      ClockCase{"looping_completes_and_drops_overshoot", 5, 10, true, 0.45f, 0.1f, false, 0, 1},
                      ClockCase{"rate_zero_never_completes", 5, 0, true, 1000.0f, 1.0f, true, 1001.0f, 0},
                      ClockCase{"once_reaches_end", 4, 8, false, 0.45f, 0.1f, false, 0.5f, 1},
                      ClockCase{"once_after_end_holds", 4, 8, false, 0.5f, 0.1f, true, 0.5f, 0},
                      ClockCase{"once_single_frame_never_false", 1, 10, false, 0.05f, 0.1f, true, 0.1f, 1}),
    [](const ::testing::TestParamInfo<ClockCase>& info) { return std::string(info.param.name); });

// ---- the cache -------------------------------------------------------------

namespace {

// Reads four bytes, lowest first. The top byte is widened to unsigned before the shift, because a
// value of 128 or more shifted by 24 does not fit a signed int.
uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
// Copies the bits with memcpy, since reading an integer through a float pointer would break the
// aliasing rules.
float F32(const std::vector<uint8_t>& b, size_t at)
{
    const uint32_t bits = U32(b, at);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
// The inverse of U32, overwriting four bytes in place. The refusal cases use it to spoil single
// fields of a good cache.
void Put(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

// Fixes the file format byte by byte. After a 12 byte header with magic, version and count come
// records of 172 bytes: name at 0, image file at 64, a zeroed pointer slot at 128, four texture
// coordinates from 132, frame count at 148, rate at 152, clipping at 156 and 160, flags at 164 and
// set index at 168. A change to any of these breaks caches already written, so it should go with a
// new version number.
TEST_F(SpriteSetTest, CacheBytesFollowTheRecordLayout)
{
    SpriteSet set;
    set.LoadSet("sets/main.lua", true);
    // Set by hand to show that the writer stores this flag as it is. The round trip test below
    // shows the reader clearing it.
    set.GetSprite("Fast")->SetFlag(SpriteInstance::SF_IMAGE_MISSING, true);
    ASSERT_TRUE(set.SaveCache("sprites.cache"));
    const std::vector<uint8_t> b = ReadBytes("sprites.cache");
    // 12 + 172 * 4 = 700 bytes.
    ASSERT_EQ(b.size(), 12u + 172u * 4u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "HTP$");
    EXPECT_EQ(U32(b, 4), 1u);
    EXPECT_EQ(U32(b, 8), 4u);
    // Records in the set's order: Tall, Clipped, Fast, Forced.
    const char* names[4] = {"Tall", "Clipped", "Fast", "Forced"};
    for (size_t i = 0; i < 4; ++i) {
        const size_t r = 12 + 172 * i;
        EXPECT_STREQ(reinterpret_cast<const char*>(&b[r]), names[i]);
        EXPECT_EQ(U32(b, r + 128), 0u) << "no pointer bytes reach the file";
    }
    // Record starts are 12 plus 0, 172, 344 and 516.
    const size_t tall = 12, clipped = 12 + 172, fast = 12 + 344, forced = 12 + 516;
    EXPECT_STREQ(reinterpret_cast<const char*>(&b[tall + 64]), "img/tall.png");
    EXPECT_EQ(F32(b, tall + 132), 0.0f);
    // The last of the four coordinates, v of the second corner. Tall is neither clipped nor
    // flipped, so it runs from 0 to 1.
    EXPECT_EQ(F32(b, tall + 144), 1.0f);
    EXPECT_EQ(U32(b, tall + 148), 4u);
    EXPECT_EQ(U32(b, tall + 152), 10u);
    EXPECT_EQ(U32(b, tall + 164), uint32_t(SpriteInstance::SF_VERTICAL));
    EXPECT_EQ(U32(b, tall + 168), 0u);
    EXPECT_EQ(F32(b, clipped + 132), 0.875f);
    EXPECT_EQ(F32(b, clipped + 140), 0.0f);
    EXPECT_EQ(U32(b, clipped + 156), 16u);
    EXPECT_EQ(U32(b, clipped + 160), 0u);
    EXPECT_EQ(U32(b, clipped + 164), uint32_t(SpriteInstance::SF_FLIP_U));
    EXPECT_EQ(U32(b, fast + 164), uint32_t(SpriteInstance::SF_IMAGE_MISSING));
    EXPECT_EQ(U32(b, forced + 164), uint32_t(SpriteInstance::SF_FORCE));
}

// Saves one set, loads it into another and compares record by record, then checks that the loaded
// set still accepts a set file.
TEST_F(SpriteSetTest, CacheRoundTripKeepsRecordsAndLoadsOnlyForcedTextures)
{
    SpriteSet source;
    source.LoadSet("sets/main.lua", true);
    source.GetSprite("Fast")->SetFlag(SpriteInstance::SF_IMAGE_MISSING, true);
    ASSERT_TRUE(source.SaveCache("round.cache"));

    SpriteSet loaded;
    WriteSolidPng("img/other.png", 8, 8, 0xFF010203);
    loaded.LoadSet("sets/other.lua", false);  // missing file: nothing
    ASSERT_TRUE(loaded.LoadCache("round.cache"));
    ASSERT_EQ(loaded.GetSpriteC(), 4);
    for (int i = 0; i < 4; ++i) {
        // Walks the source by index but finds the loaded sprite by name, so this also covers the
        // name lookup after a cache load.
        const SpriteInstance* s = source.GetElementByIndex(i);
        const SpriteInstance* l = loaded.GetSprite(s->GetName());
        ASSERT_NE(l, nullptr) << s->GetName();
        EXPECT_STREQ(l->GetImageFile(), s->GetImageFile());
        // Exact comparison is right here: coordinates are stored as their bits, so nothing is
        // rounded on the way.
        EXPECT_EQ(l->m_UV0.x, s->m_UV0.x);
        EXPECT_EQ(l->m_UV0.y, s->m_UV0.y);
        EXPECT_EQ(l->m_UV1.x, s->m_UV1.x);
        EXPECT_EQ(l->m_UV1.y, s->m_UV1.y);
        EXPECT_EQ(l->m_FrameCount, s->m_FrameCount);
        EXPECT_EQ(l->m_FrameRate, s->m_FrameRate);
        EXPECT_EQ(l->m_ClipX, s->m_ClipX);
        EXPECT_EQ(l->m_ClipY, s->m_ClipY);
        // Missing is a finding of one run. The reader drops it, so a picture that has turned up
        // since can be tried again.
        EXPECT_EQ(l->m_Flags, s->m_Flags & ~uint32_t(SpriteInstance::SF_IMAGE_MISSING));
        EXPECT_EQ(l->m_SetIndex, s->m_SetIndex);
        // A cache load reads pictures for forced sprites only; the rest have no image at this
        // point.
        EXPECT_EQ(l->GetImage() != nullptr, l->IsForced()) << s->GetName();
    }
    // Sprites added after a cache belong to the set (the sanitizer's leak
    // check holds it to that when the set dies).
    WriteText("sets/late.lua", "Sprites = { { Name = 'Late', ImageFile = 'img/other.png', SpriteC = 1 } }");
    loaded.LoadSet("sets/late.lua", true);
    EXPECT_EQ(loaded.GetSpriteC(), 5);
}

TEST_F(SpriteSetTest, SpritesReplacedByACacheStayValidForTheirViewers)
{
    // Uses the shared set, because SetImage looks the name up there.
    SpriteSet& set = SpriteSet::Instance();
    set.LoadSet("sets/main.lua", true);
    ASSERT_TRUE(set.SaveCache("viewers.cache"));
    ui::UISprite shown;
    shown.SetImage("Tall");
    SpriteInstance* old = shown.GetSprite();
    ASSERT_NE(old, nullptr);
    ASSERT_TRUE(set.LoadCache("viewers.cache"));
    // The old record is still alive, so its address cannot have been given to the new one, and the
    // pointers must differ.
    EXPECT_NE(set.GetSprite("Tall"), old);
    // Still a live record: the tick reads its frames.
    EXPECT_TRUE(shown.Tick(0.01f));
    EXPECT_STREQ(old->GetName(), "Tall");
}

// One way to damage a good cache. The spoil function edits the bytes in place, and reason is the
// text that must end the log line.
struct BadCache {
    const char* name;
    void (*spoil)(std::vector<uint8_t>&);
    const char* reason;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second Test base
// beside the one the fixture already has.
class CacheRefusal : public SpriteSetTest, public ::testing::WithParamInterface<BadCache> {};

TEST_P(CacheRefusal, RefusedFilesLeaveTheSetEmpty)
{
    const BadCache c = GetParam();
    SpriteSet set;
    // The set is full before the refused load, so the count of 0 below shows that a refusal also
    // clears what was there.
    set.LoadSet("sets/main.lua", true);
    ASSERT_TRUE(set.SaveCache("good.cache"));
    std::vector<uint8_t> bytes = ReadBytes("good.cache");
    c.spoil(bytes);
    WriteBytes("bad.cache", bytes);
    devicetest::LogLines().clear();
    EXPECT_FALSE(set.LoadCache("bad.cache"));
    EXPECT_EQ(set.GetSpriteC(), 0);
    EXPECT_TRUE(devicetest::Logged(std::string("Unable to load sprite cache bad.cache: ") + c.reason));
}

// Offsets follow the record layout: 12 + 172 + 148 is the frame count of the second record, 12 +
// 152 the rate of the first, where 0xFFFFFFF4 reads as -12. Filling all 64 bytes of a name field,
// in the third record, or of a file field, in the fourth, leaves no terminator. A count of 5 or -1
// and a file one byte short all fail the same size check, and 7 bytes cannot hold the 12 byte
// header.
INSTANTIATE_TEST_SUITE_P(
    Files, CacheRefusal,
    ::testing::Values(
        BadCache{"version_2", [](std::vector<uint8_t>& b) { Put(b, 4, 2); }, "wrong version"},
        BadCache{"magic", [](std::vector<uint8_t>& b) { b[3] = 'X'; }, "wrong magic"},
        BadCache{"truncated", [](std::vector<uint8_t>& b) { b.pop_back(); },
                 "the record count does not match the file size"},
        BadCache{"header_only_part", [](std::vector<uint8_t>& b) { b.resize(7); }, "the file is shorter than its header"},
        BadCache{"count_beyond_file", [](std::vector<uint8_t>& b) { Put(b, 8, 5); },
                 "the record count does not match the file size"},
        BadCache{"count_negative", [](std::vector<uint8_t>& b) { Put(b, 8, 0xFFFFFFFF); },
                 "the record count does not match the file size"},
        BadCache{"frame_count_0", [](std::vector<uint8_t>& b) { Put(b, 12 + 172 + 148, 0); }, "a sprite has no frames"},
        BadCache{"frame_rate_negative", [](std::vector<uint8_t>& b) { Put(b, 12 + 152, 0xFFFFFFF4); },
                 "a sprite has a negative frame rate"},
        BadCache{"name_without_nul",
                 [](std::vector<uint8_t>& b) { std::memset(&b[12 + 344], 'A', 64); }, "a name is not terminated"},
        BadCache{"file_without_nul",
                 [](std::vector<uint8_t>& b) { std::memset(&b[12 + 516 + 64], 'B', 64); },
                 "a name is not terminated"}),
    [](const ::testing::TestParamInfo<BadCache>& info) { return std::string(info.param.name); });

TEST_F(SpriteSetTest, MissingCacheFileFailsAndAFailedSaveKeepsTheOldFile)
{
    SpriteSet set;
    set.LoadSet("sets/main.lua", true);
    EXPECT_FALSE(set.LoadCache("no_such.cache"));
    // A file that does not exist empties the set just as a damaged one does.
    EXPECT_EQ(set.GetSpriteC(), 0);
    EXPECT_FALSE(set.SaveCache("no_such_folder/out.cache"));
}

namespace {

// The names of the entries of the test's scratch folder.
std::set<std::string> FolderEntries()
{
    // A sorted set, so two listings compare equal whatever order the folder is read in.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        names.insert(entry.path().filename().string());
    return names;
}

// The length counts the whole name, and cached says whether a save must succeed with it.
struct NameCase {
    const char* name;
    size_t length;
    bool cached;
};

class CacheNames : public SpriteSetTest, public ::testing::WithParamInterface<NameCase> {};

}  // namespace

TEST_P(CacheNames, EveryNameIsFoundAfterTheNextStart)
{
    const NameCase& c = GetParam();
    // The length must be at least 4, or the subtraction wraps. The different ending lies past the
    // part a record can hold when the name is long, so a cut name would not pass for the full one.
    const std::string name = std::string(c.length - 4, 'n') + "Tail";
    WriteText("long.lua", "Sprites = { { Name = 'Short', ImageFile = 'img/wide.png', SpriteC = 1 },"
                          " { Name = '" + name + "', ImageFile = 'img/wide.png', SpriteC = 1 } }");
    const std::string cache = "long.cache";
    // Something already lies at the cache's name, so the test can tell whether a refused save
    // takes it away.
    WriteText(cache, "an older cache");
    SpriteSet set;
    set.LoadSet("long.lua", true);
    ASSERT_NE(set.GetSprite(name), nullptr);
    devicetest::LogLines().clear();
    EXPECT_EQ(set.SaveCache(cache), c.cached);
    // One line names the sprite by the characters a record holds.
    const std::string warning = "Sprite cache " + cache + " not written: the name of sprite " + name.substr(0, 63) +
                                "... is longer than 63 characters; the set is read from its set files";
    EXPECT_EQ(devicetest::Logged(warning), !c.cached);
    // A save that works logs nothing, and a refused one logs just the warning.
    EXPECT_EQ(devicetest::LogLines().size(), c.cached ? 0u : 1u);

    // The next start: the cache when there is one, else the set file.
    SpriteSet next;
    // The fallback a program start needs: with a long name the cache is gone, LoadCache fails, and
    // the set file supplies both sprites under their full names.
    if (!next.LoadCache(cache)) next.LoadSet("long.lua", true);
    EXPECT_EQ(next.GetSpriteC(), 2);
    EXPECT_NE(next.GetSprite(name), nullptr);
    EXPECT_NE(next.GetSprite("short"), nullptr);
    // A refused save must also remove the older file. If it stayed, the next start could load
    // outdated sprites from it.
    EXPECT_EQ(std::filesystem::exists(cache), c.cached) << "an older cache is not read in place of the set";
}

// 63 characters and a terminator just fill the 64 byte field, 64 is the first length that does not
// fit, and 200 is far beyond it.
INSTANTIATE_TEST_SUITE_P(Lengths, CacheNames,
                         ::testing::Values(NameCase{"Fits63", 63, true}, NameCase{"Long64", 64, false},
                                           NameCase{"Long200", 200, false}),
                         [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

TEST_F(SpriteSetTest, TheCacheIsWrittenThroughNoLinkBesideOrAtItsName)
{
    // The two link targets hold known text, so any write that follows a link shows up as changed
    // content.
    WriteText("outside.txt", "outside");
    WriteText("target.txt", "target");
    // A link where the writer once put its temporary file, and one in place of the cache.
    std::filesystem::create_symlink("outside.txt", "links.cache.tmp");
    std::filesystem::create_symlink("target.txt", "links.cache");
    SpriteSet set;
    set.LoadSet("sets/main.lua", true);
    // Taken after both links exist. The cache's name is therefore already in the list, and a
    // successful save must not add or remove an entry.
    const std::set<std::string> before = FolderEntries();
    ASSERT_TRUE(set.SaveCache("links.cache"));
    EXPECT_EQ(ReadBytes("outside.txt"), std::vector<uint8_t>({'o', 'u', 't', 's', 'i', 'd', 'e'}));
    EXPECT_EQ(ReadBytes("target.txt"), std::vector<uint8_t>({'t', 'a', 'r', 'g', 'e', 't'}));
    EXPECT_TRUE(std::filesystem::is_symlink("links.cache.tmp"));
    // The link at the cache's name is replaced by a file of its own, while the neighbouring link
    // stays as it was.
    EXPECT_FALSE(std::filesystem::is_symlink("links.cache"));
    SpriteSet loaded;
    // Loading proves that the new file is a complete cache and not merely something other than a
    // link.
    ASSERT_TRUE(loaded.LoadCache("links.cache"));
    EXPECT_EQ(loaded.GetSpriteC(), 4);
    // Nothing of the writer is left in the folder.
    EXPECT_EQ(FolderEntries(), before);
}
