#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/avi_writer.h"
#include "support/engine_device.h"
#include "support/fault_recorder.h"
#include "support/files.h"
#include "graphics/dx8_avi.h"
#include "util/frame_timer.h"

using avitest::AviSpec;

namespace {

int64_t g_Counter = 0;
void TestCounter(int64_t& counter, int64_t& frequency)
{
    counter = g_Counter;
    frequency = 1000000;
}

// Movies on the running device, with the frame timer on a clock the test
// moves: after the warm-up every update is 35 ms long.
class AviMovie : public devicetest::DeviceTest {
protected:
    static constexpr float kStep = 0.035f;

    void SetUp() override
    {
        DeviceTest::SetUp();
        StartDevice();
        util::FrameTimer::SetCounterSource(&TestCounter);
        g_Counter = 0;
        util::FrameTimer::Instance().Update();
        for (int i = 0; i < 400; ++i) Tick();
        ASSERT_NEAR(util::FrameTimer::Instance().GetDelta(), kStep, 1e-5);
    }
    void TearDown() override
    {
        util::FrameTimer::SetCounterSource(nullptr);
        DeviceTest::TearDown();
    }
    void Tick()
    {
        g_Counter += 35000;
        util::FrameTimer::Instance().Update();
    }
    // One game frame: the clock moves, then the movie.
    bool Step(AVI& movie)
    {
        Tick();
        return movie.Update();
    }
    std::string Write(const std::string& name, const AviSpec& spec)
    {
        EXPECT_TRUE(avitest::WriteFile(name, avitest::MakeAvi(spec)));
        return name;
    }
    // The texture's pixel at (x, row) as 0xRRGGBB, in texture rows.
    uint32_t Texel(Dx8AVI& movie, int x, int row)
    {
        IDirect3DTexture8* texture = movie.GetTexture();
        EXPECT_NE(texture, nullptr);
        if (!texture) return 0xDEADBEEF;
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(0, &desc);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        const uint8_t* p = static_cast<const uint8_t*>(locked.pBits) + row * locked.Pitch;
        const int bpp = desc.Format == D3DFMT_R8G8B8 ? 3 : 4;
        p += x * bpp;
        const uint32_t value = p[0] | (p[1] << 8) | (p[2] << 16);
        texture->UnlockRect(0);
        return value;
    }
    static uint32_t Expected(const AviSpec& spec, int frame, int x, int y)
    {
        const avitest::Rgb c = avitest::Pixel(spec, frame, x, y);
        return (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
    }
    // Every texel of the frame, the texture's first row holding the frame's bottom row.
    void ExpectFrame(Dx8AVI& movie, const AviSpec& spec, int frame)
    {
        for (int y = 0; y < spec.height; ++y)
            for (int x = 0; x < spec.width; ++x)
                ASSERT_EQ(Texel(movie, x, spec.height - 1 - y), Expected(spec, frame, x, y))
                    << "frame " << frame << " at " << x << "," << y;
    }
};

// The first frame is on show from Load until its time is up, then each
// frame after it.
TEST_F(AviMovie, ShowsEachFrameBottomUpFromTheFirst)
{
    for (int bits : {24, 32, 8}) {
        AviSpec spec;
        spec.bits = bits;  // three 5 x 3 frames at 10 a second
        Dx8AVI movie;
        ASSERT_TRUE(movie.Load(Write("three.avi", spec))) << bits;
        EXPECT_EQ(movie.GetWidth(), 5);
        EXPECT_EQ(movie.GetHeight(), 3);
        EXPECT_EQ(movie.GetFrameCount(), 3);
        EXPECT_EQ(movie.GetFrameTime(), 100);
        EXPECT_EQ(movie.GetType(), 0x617669u);
        EXPECT_EQ(movie.GetName(), "three.avi");
        EXPECT_EQ(movie.GetSurfaceV(), nullptr);
        EXPECT_EQ(movie.GetCurrentFrame(), 0);
        ExpectFrame(movie, spec, 0);
        // 35 ms steps: the first frame time passes on the third update.
        EXPECT_FALSE(Step(movie));
        EXPECT_FALSE(Step(movie));
        EXPECT_EQ(movie.GetCurrentFrame(), 0);
        ExpectFrame(movie, spec, 0);
        EXPECT_FALSE(Step(movie));
        EXPECT_EQ(movie.GetCurrentFrame(), 1);
        ExpectFrame(movie, spec, 1);
        for (int i = 0; i < 3; ++i) Step(movie);
        EXPECT_EQ(movie.GetCurrentFrame(), 2);
        ExpectFrame(movie, spec, 2);
    }
}

TEST_F(AviMovie, LoopingAndStoppingAtTheEnd)
{
    AviSpec spec;
    const std::string name = Write("three.avi", spec);
    for (bool looping : {true, false}) {
        Dx8AVI movie;
        ASSERT_TRUE(movie.Load(name));
        movie.SetLooping(looping);
        std::vector<bool> results;
        std::vector<int> frames;
        for (int i = 0; i < 12; ++i) {
            results.push_back(Step(movie));
            frames.push_back(movie.GetCurrentFrame());
        }
        // Frame times pass on updates 3, 6, 9 and 12; the third reaches the end.
        const std::vector<bool> ends = {false, false, false, false, false, false,
                                        false, false, true,  false, false, looping ? false : true};
        EXPECT_EQ(results, ends) << looping;
        EXPECT_EQ(frames[8], looping ? 0 : 2);
        EXPECT_EQ(frames[11], looping ? 1 : 2);
        ExpectFrame(movie, spec, looping ? 1 : 2);
    }
}

TEST_F(AviMovie, SeveralFrameTimesInOneUpdateShowOnlyTheLast)
{
    AviSpec spec;
    spec.frames = 5;
    spec.rate = 100;  // 10 ms frames: a 35 ms update passes three
    Dx8AVI movie;
    ASSERT_TRUE(movie.Load(Write("fast.avi", spec)));
    EXPECT_EQ(movie.GetFrameTime(), 10);
    EXPECT_FALSE(Step(movie));
    EXPECT_EQ(movie.GetCurrentFrame(), 3);
    ExpectFrame(movie, spec, 3);
}

TEST_F(AviMovie, ZeroFrameTimeAdvancesOneFramePerUpdate)
{
    AviSpec spec;
    spec.rate = 2000;  // 3 frames in 1 ms: 0 ms each
    Dx8AVI movie;
    ASSERT_TRUE(movie.Load(Write("zero.avi", spec)));
    EXPECT_EQ(movie.GetFrameTime(), 0);
    EXPECT_FALSE(Step(movie));
    EXPECT_EQ(movie.GetCurrentFrame(), 1);
    ExpectFrame(movie, spec, 1);
    EXPECT_FALSE(Step(movie));
    EXPECT_TRUE(Step(movie));
    EXPECT_EQ(movie.GetCurrentFrame(), 0);
}

TEST_F(AviMovie, BadFramesAndFilesNeverHangOrCrash)
{
    {
        AviSpec spec;
        spec.truncatedFrame = 1;
        Dx8AVI movie;
        ASSERT_TRUE(movie.Load(Write("corrupt.avi", spec)));
        for (int i = 0; i < 3; ++i) EXPECT_FALSE(Step(movie));
        EXPECT_TRUE(movie.IsPaused());
        EXPECT_TRUE(devicetest::Logged("Illegal AVI frame found.. pausing movie"));
        // Paused: neither the frame nor the time left moves.
        const int frame = movie.GetCurrentFrame();
        const float left = movie.GetTimeLeft();
        for (int i = 0; i < 6; ++i) EXPECT_FALSE(Step(movie));
        EXPECT_EQ(movie.GetCurrentFrame(), frame);
        EXPECT_EQ(movie.GetTimeLeft(), left);
    }
    {
        // Load reads the first frame: a broken one stops the movie there.
        AviSpec spec;
        spec.truncatedFrame = 0;
        logcap::Clear();
        Dx8AVI movie;
        ASSERT_TRUE(movie.Load(Write("first.avi", spec)));
        EXPECT_TRUE(movie.IsReady());
        EXPECT_TRUE(movie.IsPaused());
        EXPECT_TRUE(devicetest::Logged("Illegal AVI frame found.. pausing movie"));
        for (int i = 0; i < 6; ++i) EXPECT_FALSE(Step(movie));
        EXPECT_EQ(movie.GetCurrentFrame(), 0);
        for (int y = 0; y < spec.height; ++y)
            for (int x = 0; x < spec.width; ++x) EXPECT_EQ(Texel(movie, x, y), 0u) << x << "," << y;
    }
    {
        AviSpec spec;
        spec.frames = 0;
        Dx8AVI movie;
        EXPECT_FALSE(movie.Load(Write("empty.avi", spec)));
        EXPECT_FALSE(movie.IsReady());
        EXPECT_FALSE(Step(movie));
    }
    {
        Dx8AVI movie;
        EXPECT_FALSE(movie.Load("missing.avi"));
        EXPECT_TRUE(devicetest::Logged("Unable to load Video missing.avi"));
        EXPECT_FALSE(Step(movie));
        EXPECT_EQ(movie.GetCurrentFrame(), 0);
    }
    {
        std::vector<uint8_t> junk(64, 0x41);
        ASSERT_TRUE(avitest::WriteFile("junk.avi", junk));
        Dx8AVI movie;
        EXPECT_FALSE(movie.Load("junk.avi"));
    }
}

// How the file at a movie's name ("clip.avi") is made.
enum class Clip {
    NOTHING,
    EMPTY,
    NOISE,
    CUT_IN_ITS_HEADER,
    TOO_WIDE,
    TALLER_THAN_A_TEXTURE,
    NO_FRAMES,
    A_FRAME_CUT_SHORT,
    THE_FIRST_FRAME_CUT_SHORT,
    GIGABYTE_OF_ZEROS,
    FOLDER,
    FIFO,
    LINK_TO_NOTHING
};

struct MovieFault {
    const char* name;
    Clip clip;
    const char* asked;  // the name the movie is loaded by
    bool loads;
    const char* said;  // what the fault handler is handed after "clip.avi "
};

void PrintTo(const MovieFault& c, std::ostream* out) { *out << c.name; }

class MovieFaults : public AviMovie, public ::testing::WithParamInterface<MovieFault> {};

// A movie that does not play is handed to the game's fault handler once,
// with why, under the name its file has on the disk: also one that is not
// there (a misspelt Clip), and one whose frame cannot be read as it plays.
TEST_P(MovieFaults, AreSaidToTheFaultHandlerOnce)
{
    const MovieFault& c = GetParam();
    AviSpec spec;
    switch (c.clip) {
    case Clip::NOTHING:
        break;
    case Clip::EMPTY:
        ASSERT_TRUE(avitest::WriteFile("clip.avi", {}));
        break;
    case Clip::NOISE:
        ASSERT_TRUE(avitest::WriteFile("clip.avi", testfiles::Noise()));
        break;
    case Clip::CUT_IN_ITS_HEADER: {
        const std::vector<uint8_t> whole = avitest::MakeAvi(spec);
        ASSERT_TRUE(avitest::WriteFile("clip.avi", std::vector<uint8_t>(whole.begin(), whole.begin() + 100)));
        break;
    }
    case Clip::TOO_WIDE:
        spec.width = 9000;
        spec.height = 1;
        Write("clip.avi", spec);
        break;
    case Clip::TALLER_THAN_A_TEXTURE:
        spec.width = 4;
        spec.height = 5000;
        spec.frames = 1;
        Write("clip.avi", spec);
        break;
    case Clip::NO_FRAMES:
        spec.frames = 0;
        Write("clip.avi", spec);
        break;
    case Clip::A_FRAME_CUT_SHORT:
        spec.truncatedFrame = 1;
        Write("clip.avi", spec);
        break;
    case Clip::THE_FIRST_FRAME_CUT_SHORT:
        spec.truncatedFrame = 0;
        Write("clip.avi", spec);
        break;
    case Clip::GIGABYTE_OF_ZEROS:
        ASSERT_TRUE(avitest::WriteFile("clip.avi", {}));
        std::filesystem::resize_file("clip.avi", uint64_t{1} << 30);
        break;
    case Clip::FOLDER:
        ASSERT_TRUE(testfiles::PlaceAt("clip.avi", testfiles::NotAFile::FOLDER));
        break;
    case Clip::FIFO:
        ASSERT_TRUE(testfiles::PlaceAt("clip.avi", testfiles::NotAFile::FIFO));
        break;
    case Clip::LINK_TO_NOTHING:
        ASSERT_TRUE(testfiles::PlaceAt("clip.avi", testfiles::NotAFile::LINK_TO_NOTHING));
        break;
    }
    faults::FaultRecorder faults;
    for (int load = 0; load < 2; ++load) {
        Dx8AVI movie;
        EXPECT_EQ(movie.Load(c.asked), c.loads) << load;
        for (int i = 0; i < 6; ++i) Step(movie);
    }
    EXPECT_EQ(faults.Said(), std::vector<std::string>{std::string("clip.avi ") + c.said});
}

#define NOTHING_DRAWN "; the game draws nothing in its place"

INSTANTIATE_TEST_SUITE_P(
    Files, MovieFaults,
    ::testing::Values(
        MovieFault{"Missing", Clip::NOTHING, "clip.avi", false, "did not load: it is not there" NOTHING_DRAWN},
        MovieFault{"Empty", Clip::EMPTY, "clip.avi", false, "did not load: it is empty" NOTHING_DRAWN},
        MovieFault{"Noise", Clip::NOISE, "clip.avi", false,
                   "did not load: it is no AVI video the game can read" NOTHING_DRAWN},
        MovieFault{"CutInItsHeader", Clip::CUT_IN_ITS_HEADER, "clip.avi", false,
                   "did not load: it is no AVI video the game can read" NOTHING_DRAWN},
        MovieFault{"TooWide", Clip::TOO_WIDE, "clip.avi", false,
                   "did not load: its picture is of no size the game plays (1 to 8192 pixels a side)" NOTHING_DRAWN},
        // Played, but the device's textures are at most 4096 pixels a side:
        // none could hold its frames whole.
        MovieFault{"TallerThanATexture", Clip::TALLER_THAN_A_TEXTURE, "clip.avi", false,
                   "did not load: no texture of its 4 x 5000 pixels could be made" NOTHING_DRAWN},
        MovieFault{"WithoutFrames", Clip::NO_FRAMES, "clip.avi", false, "did not load: it has no frames" NOTHING_DRAWN},
        MovieFault{"AFrameCutShort", Clip::A_FRAME_CUT_SHORT, "clip.avi", true,
                   "did not load whole: its frame 2 of 3 cannot be read; the movie stops at the frame before it"},
        // Its first frame is read by Load: the movie loads, stopped, with nothing to show.
        MovieFault{"ItsFirstFrameCutShort", Clip::THE_FIRST_FRAME_CUT_SHORT, "clip.avi", true,
                   "did not load whole: its frame 1 of 3 cannot be read; the movie stays black"},
        MovieFault{"AGigabyteOfZeros", Clip::GIGABYTE_OF_ZEROS, "clip.avi", false,
                   "did not load: it is no AVI video the game can read" NOTHING_DRAWN},
        MovieFault{"AFolder", Clip::FOLDER, "clip.avi", false,
                   "did not load: it is a folder, not a file" NOTHING_DRAWN},
        MovieFault{"AFifo", Clip::FIFO, "clip.avi", false, "did not load: it is a FIFO, not a file" NOTHING_DRAWN},
        MovieFault{"ALinkToNothing", Clip::LINK_TO_NOTHING, "clip.avi", false,
                   "did not load: it is a link to nothing" NOTHING_DRAWN},
        // Named in another letter case, the file is said as it stands on the disk.
        MovieFault{"NoiseNamedInAnotherCase", Clip::NOISE, "CLIP.AVI", false,
                   "did not load: it is no AVI video the game can read" NOTHING_DRAWN},
        MovieFault{"FolderNamedInAnotherCase", Clip::FOLDER, "Clip.Avi", false,
                   "did not load: it is a folder, not a file" NOTHING_DRAWN}),
    [](const ::testing::TestParamInfo<MovieFault>& info) { return std::string(info.param.name); });

// Restart starts the movie over: its first frame, for its whole time
// (100 ms here, frames of 35 ms).
TEST_F(AviMovie, RestartShowsTheFirstFrameForItsWholeTime)
{
    AviSpec spec;
    Dx8AVI movie;
    ASSERT_TRUE(movie.Load(Write("three.avi", spec)));
    for (int i = 0; i < 4; ++i) Step(movie);
    ASSERT_EQ(movie.GetCurrentFrame(), 1);
    movie.Restart();
    EXPECT_EQ(movie.GetCurrentFrame(), 0);
    EXPECT_FLOAT_EQ(movie.GetTimeLeft(), 0.1f);
    Step(movie);
    Step(movie);
    EXPECT_EQ(movie.GetCurrentFrame(), 0);
    Step(movie);
    EXPECT_EQ(movie.GetCurrentFrame(), 1);
}

TEST_F(AviMovie, DeviceListsItsMoviesAcrossAResetAndLoadImageMakesThem)
{
    AviSpec spec;
    const std::string name = Write("three.avi", spec);
    AVI* movie = Gfx()->CreateMovie(name);
    ASSERT_NE(movie, nullptr);
    ASSERT_EQ(Gfx()->GetMovies().size(), 1u);
    Dx8AVI* dx8 = static_cast<Dx8AVI*>(movie);
    ASSERT_NE(dx8->GetTexture(), nullptr);

    Gfx()->ReleaseResources();
    EXPECT_EQ(dx8->GetTexture(), nullptr);
    // Without a texture the stage keeps what it had.
    IDirect3DTexture8* other = nullptr;
    ASSERT_EQ(Dev()->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &other), D3D_OK);
    Dev()->SetTexture(0, other);
    EXPECT_TRUE(movie->SetTexture(0));
    IDirect3DBaseTexture8* bound = nullptr;
    Dev()->GetTexture(0, &bound);
    EXPECT_EQ(bound, other);
    if (bound) bound->Release();
    Dev()->SetTexture(0, nullptr);
    other->Release();

    Gfx()->RestoreResources();
    EXPECT_NE(dx8->GetTexture(), nullptr);
    for (int i = 0; i < 3; ++i) Step(*movie);
    ExpectFrame(*dx8, spec, 1);

    // A movie the device does not list is not deleted.
    Dx8AVI stranger;
    Gfx()->DeleteMovie(&stranger);
    EXPECT_TRUE(devicetest::Logged("Trying to delete invalid movie!"));
    Gfx()->DeleteMovie(nullptr);
    Gfx()->DeleteMovie(movie);
    EXPECT_TRUE(Gfx()->GetMovies().empty());

    // A movie that does not load stays listed, not ready.
    AVI* broken = Gfx()->CreateMovie("missing.avi");
    ASSERT_NE(broken, nullptr);
    EXPECT_FALSE(broken->IsReady());
    EXPECT_EQ(Gfx()->GetMovies().size(), 1u);
    Gfx()->DeleteMovie(broken);

    Image* image = Gfx()->LoadImage(name);
    ASSERT_NE(image, nullptr);
    ASSERT_NE(dynamic_cast<Dx8AVI*>(image), nullptr);
    EXPECT_TRUE(Gfx()->GetMovies().empty());
    delete image;
    EXPECT_EQ(Gfx()->LoadImage("missing.avi"), nullptr);
}

}  // namespace
