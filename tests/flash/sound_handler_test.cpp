/*
 * Checks how the BASS sound handler keeps its samples in a table, where a handle is an index and 0
 * stands for no sample. One test lets the player register a movie's sounds and reads the resulting
 * lines from g_log; the others call the handler directly, and BASS's last error code shows whether
 * a call went out with a bad sample.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bass/bass.h"
#include "flash/gameswf_sound_handler_bass.h"
#include "support/swf_writer.h"

using namespace gameswf;

namespace {

std::vector<std::pair<bool, std::string>> g_log;

tu_file* OpenFile(const char* path) { return new tu_file(path, "rb"); }

// Reaches the table, as nothing the player does puts a sample in it.
class TestHandler : public sound_handler_bass {
public:
    int Add(HSAMPLE sample)
    {
        m_Samples.push_back(sample);
        // The new sample's index is its handle: on an empty table the first Add returns 0, the
        // second 1.
        return static_cast<int>(m_Samples.size()) - 1;
    }
    HSAMPLE At(int handle) const { return SampleOf(handle); }
};

std::vector<uint8_t> Wav()
{
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F', 44, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                16, 0, 0, 0, 1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0,
                                2, 0, 16, 0, 'd', 'a', 't', 'a', 8, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0};
    return out;
}

class SoundHandler : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log.clear();
        register_log_callback([](bool error, const char* text) { g_log.emplace_back(error, text); });
        // Device 0 is BASS's silent device, so the tests need no sound hardware.
        ASSERT_TRUE(BASS_Init(0, 8000, 0, nullptr, nullptr));
    }
    void TearDown() override
    {
        register_log_callback(nullptr);
        BASS_Free();
    }
    HSAMPLE LoadSample()
    {
        const std::vector<uint8_t> wav = Wav();
        return BASS_SampleLoad(TRUE, wav.data(), 0, static_cast<DWORD>(wav.size()), 2, 0);
    }
};

TEST_F(SoundHandler, EverySoundOfAMovieGetsAHandleWithoutSampleAndTwoLogLines)
{
    sound_handler* handler = create_sound_handler_bass();
    set_sound_handler(handler);
    register_file_opener_callback(OpenFile);
    swftest::Movie movie(10, 10, 10, 2);
    // Each of the three sounds takes a slot though none loads. Handles 0 to 2 are then used up,
    // which is why create_sound further down returns 3.
    for (int id = 1; id <= 3; ++id) movie.define_sound(id, 3, 1, true, false, 2, {1, 2, 3, 4});
    movie.show_frame();
    movie.start_sound(2, false, 1);
    movie.start_sound(3, true, 0);
    movie.show_frame();
    ASSERT_TRUE(swftest::WriteFile("three.swf", movie.build(false)));
    {
        smart_ptr<player> p = new player();
        smart_ptr<root> r = p->load_file("three.swf");
        ASSERT_NE(r, nullptr);
        r->advance(0.1f);  // plays one sound and stops another: both do nothing
    }
    // Two lines for each of 3 sounds. The count is taken after the advance, so it also fails if
    // starting or stopping a sound logs something.
    ASSERT_EQ(g_log.size(), 6u);
    for (size_t i = 0; i < g_log.size(); i += 2) {
        EXPECT_TRUE(g_log[i].first);
        EXPECT_EQ(g_log[i].second, "Unable to load sound\n");
        EXPECT_EQ(g_log[i + 1].second, "BASS Error Code 0\n");
    }
    // The next sound gets the next handle.
    EXPECT_EQ(handler->create_sound(nullptr, 0, 0, sound_handler::FORMAT_RAW, 5512, false), 3);
    EXPECT_EQ(handler->load_sound("x.wav"), 0);
    EXPECT_FALSE(handler->is_open());
    set_sound_handler(nullptr);
    register_file_opener_callback(nullptr);
    delete handler;
}

TEST_F(SoundHandler, HandlesWithoutSampleAreLeftAlone)
{
    TestHandler handler;
    handler.create_sound(nullptr, 0, 0, sound_handler::FORMAT_RAW, 5512, false);
    // A BASS call that succeeds sets the error code to BASS_OK, so the check after the loop sees
    // only what the loop did.
    ASSERT_TRUE(BASS_Start());
    // Only 0 is a slot here, and it is empty; -1, 1 and 1000 lie outside the table.
    for (int handle : {-1, 0, 1, 1000}) {
        handler.stop_sound(handle);
        handler.delete_sound(handle);
        EXPECT_EQ(handler.play_sample(handle, 0), 0);
    }
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);  // no BASS call was made
}

TEST_F(SoundHandler, SamplesAreStoppedAndFreedOnlyOnce)
{
    TestHandler handler;
    const int a = handler.Add(LoadSample());
    const int b = handler.Add(LoadSample());
    ASSERT_NE(handler.At(a), 0u);
    // Kept aside because handle b no longer leads to the sample once it is deleted.
    const HSAMPLE sampleB = handler.At(b);

    EXPECT_TRUE(handler.play_sample(a, 0));
    // Stopping forgets the sample: a second stop and a play find nothing.
    handler.stop_sound(a);
    EXPECT_EQ(handler.At(a), 0u);
    EXPECT_EQ(handler.play_sample(a, 0), 0);

    handler.delete_sound(b);
    BASS_SAMPLE info;
    EXPECT_FALSE(BASS_SampleGetInfo(sampleB, &info));  // freed
    // Clears the error left by the failed BASS_SampleGetInfo; freeing sampleB again would set a
    // new one.
    ASSERT_TRUE(BASS_Start());
    handler.delete_sound(b);
    handler.stop_sound(b);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);  // nothing freed or stopped twice
    EXPECT_EQ(handler.play_sample(b, 0), 0);
}

}  // namespace
