/*
 * Helpers for widget tests: they build small widget trees, count captured log lines, record fired
 * events and tell which button sounds were played. Events pass through one callback into a shared
 * list, which the log fixture empties before each test. Sounds are recognised by loudness:
 * StartSounds plays each one alone and stores its peak, and SoundsHeard compares a later mix with
 * those peaks, so StartSounds must have run first.
 */
#include "support/widget_fixture.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "audio/audio.h"
#include "support/sound_files.h"
#include "bass/testing.h"
#include "support/log_capture.h"

namespace widgettest {

int CountLogged(const std::string& line)
{
    int n = 0;
    for (const std::string& l : logcap::Lines())
        if (l == line) ++n;
    return n;
}

// Counts lines, not occurrences: a line holding the part twice adds one.
int CountLoggedPart(const std::string& part)
{
    int n = 0;
    for (const std::string& l : logcap::Lines())
        if (l.find(part) != std::string::npos) ++n;
    return n;
}

ui::UIWidget* Child(ui::UIWidget& parent, const std::string& name, int type)
{
    ui::UIWidget* child = new KindWidget(nullptr, name, type);
    // A refused child is reported as a failure, but the widget is still returned and the test goes
    // on.
    EXPECT_TRUE(parent.AddChild(child)) << name;
    return child;
}

ui::UIWidget* Box(ui::UIWidget& parent, const std::string& name, float x, float y, float w, float h)
{
    ui::UIWidget* child = Child(parent, name);
    child->SetPosition(math::Vec2(x, y));
    child->SetSize(math::Vec2(w, h));
    return child;
}

std::vector<std::string> Names(const ui::UIWidget::WidgetList& list)
{
    std::vector<std::string> names;
    for (ui::UIWidget* w : list) names.push_back(w->GetName());
    return names;
}

std::vector<std::string> ChildNames(ui::UIWidget& widget)
{
    ui::UIWidget::WidgetList list;
    widget.GetChildList(list);
    return Names(list);
}

void ExpectVec(const math::Vec2& expected, const math::Vec2& actual)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-5f);
    EXPECT_NEAR(expected.y, actual.y, 1e-5f);
}

// The list outlives a single test, in firing order, with entries of the form "name:event".
std::vector<std::string>& Fired()
{
    static std::vector<std::string> fired;
    return fired;
}

namespace {
void Record(int event, ui::UIWidget* widget)
{
    Fired().push_back(widget->GetName() + ":" + ui::UIWidget::GetEventName(event));
}
}  // namespace

void Listen(ui::UIWidget& widget, int event) { widget.SetEventCallback(event, ui::WidgetEventCallback(&Record)); }

void ListenAll(ui::UIWidget& widget)
{
    for (int event = 0; event < ui::WE_COUNT; ++event) Listen(widget, event);
}

void LogTest::SetUp()
{
    logcap::Start();
    Fired().clear();
}

void LogTest::TearDown()
{
    // Capture stops first, so the pending widgets are destroyed outside the test's log.
    logcap::Stop();
    ui::UIWidget::DestroyPendingWidgets();
}

// ---- sounds ----

namespace {

float& PeakOf(int which)
{
    static float peaks[3] = {0, 0, 0};
    return peaks[which];
}

float s_Peak = 0;
void CaptureMix(const float* stereo, int frames, void*)
{
    // Samples are interleaved, so a step of two reads the left channel only.
    for (int i = 0; i < frames * 2; i += 2) s_Peak = std::max(s_Peak, std::fabs(stereo[i]));
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The result is ignored because the folder may already exist from an earlier write.
    mkdir("snd", 0755);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Mixes the next 50 ms and returns their peak; the reset keeps earlier sounds out of the result.
float MixPeak()
{
    s_Peak = 0;
    bass::AdvanceClock(0.05);
    return s_Peak;
}

}  // namespace

namespace {
// Audio keeps samples for the whole run: it starts once and stops at the end.
class SoundEnvironment : public ::testing::Environment {
public:
    void TearDown() override
    {
        if (!s_Started) return;
        audio::Audio::Instance().Shutdown();
        bass::SetCaptureHook(nullptr, nullptr);
        bass::UseNoSoundDevice(false);
    }
    static bool s_Started;
};
bool SoundEnvironment::s_Started = false;
}  // namespace

void StartSounds()
{
    if (SoundEnvironment::s_Started) return;
    // Set before the work below, so the setup is attempted only once per run.
    SoundEnvironment::s_Started = true;
    ::testing::AddGlobalTestEnvironment(new SoundEnvironment);
    bass::UseNoSoundDevice(true);
    bass::SetCaptureHook(CaptureMix, nullptr);
    // 10 ms each, so that a mix of 50 ms hears a sound whole and ends it.
    WriteFile("snd/over.wav", sound_files::FlatWav(44100, 441, 4096));
    WriteFile("snd/press.wav", sound_files::FlatWav(44100, 441, 16384));
    const char* bank =
        "SoundBank = {\n"
        "  { Name = 'BUTTON_OVER', Filename = 'snd/over.wav' },\n"
        "  { Name = 'button_press', Filename = 'snd/press.wav' },\n"
        "}\n";
    // The length comes from strlen, so the terminating zero stays out of the file.
    WriteFile("snd/bank.lua", std::vector<uint8_t>(bank, bank + std::strlen(bank)));
    audio::Audio& audio = audio::Audio::Instance();
    audio.Init("snd/bank.lua");
    ASSERT_TRUE(audio.IsEnabled());
    // The result is dropped; this runs the mix on before the first measurement.
    MixPeak();
    audio.PlaySound("BUTTON_OVER", 1.0f);
    PeakOf(HEARD_OVER) = MixPeak();
    audio.PlaySound("button_press", 1.0f);
    PeakOf(HEARD_PRESS) = MixPeak();
    ASSERT_GT(PeakOf(HEARD_OVER), 0.01f);
    // The levels must lie well apart, or SoundsHeard could not tell one sound from the other.
    ASSERT_GT(PeakOf(HEARD_PRESS), PeakOf(HEARD_OVER) * 2);
}

int SoundsHeard()
{
    const float peak = MixPeak();
    int best = 0;
    float bestDistance = peak;
    const float over = PeakOf(HEARD_OVER), press = PeakOf(HEARD_PRESS);
    // The index is the answer: 0 silence, 1 over, 2 press, 3 both. With peaks of 0.1 and 0.4, a
    // mix of 0.48 is 0.08 from press but 0.02 from the sum, giving 3.
    const float levels[4] = {0, over, press, over + press};
    for (int heard = 1; heard < 4; ++heard) {
        const float distance = std::fabs(peak - levels[heard]);
        if (distance < bestDistance) {
            best = heard;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace widgettest
