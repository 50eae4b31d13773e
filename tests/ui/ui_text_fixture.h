#pragma once
// Widget texts on the headless device: a bitmap font of 8 x 8 pixel blocks
// (every printable ASCII code, "é" and "€"), the caret image, and the
// interface sounds on the no-sound device, counted from the mixed output.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "bass/sound_files.h"
#include "bass/testing.h"
#include "font/bitmap_font.h"
#include "font/font_manager.h"
#include "input/keyboard.h"
#include "lang/tables/strman.h"
#include "lang/tables/swear_filter.h"
#include "ui/ui_text.h"
#include "ui_images/image_files.h"
#include "ui_images/ui_image_fixture.h"

namespace uitext {

const uint32_t CARET_RGB = 0x00FF00;
// A key sound is this many frames of a flat tone: it ends within a test step.
const int SOUND_FRAMES = 441;

inline std::vector<float>& Mix()
{
    static std::vector<float> mix;
    return mix;
}
inline void CaptureMix(const float* stereo, int frames, void*) { Mix().insert(Mix().end(), stereo, stereo + frames * 2); }

class UITextTest : public uitest::UIImageTest {
protected:
    void SetUp() override
    {
        UIImageTest::SetUp();
        StartDevice(200, 100);
        uitest::WriteSolidPng("ui_img/cursor.png", 4, 4, 0xFF000000 | CARET_RGB);
        uitest::WriteSolidPng("ui_img/textfont.png", 8, 8, 0xFFFFFFFF);
        uitest::WriteText("ui_img/textfont.lua",
                          "Img = 'ui_img/textfont.png'\nOffset = 0\nFont = {}\n"
                          "for i = 32, 126 do Font[#Font + 1] = { GlyphID = i, x = 0, y = 0, w = 8, h = 8 } end\n"
                          "Font[#Font + 1] = { GlyphID = 233, x = 0, y = 0, w = 8, h = 8 }\n"
                          "Font[#Font + 1] = { GlyphID = 8364, x = 0, y = 0, w = 8, h = 8 }\n");
        FontManager& fonts = FontManager::Instance();
        Font* font = new BitmapFont("blocks");
        ASSERT_TRUE(font->Init("ui_img/textfont.lua", 0, 0, false, false, 0));
        ASSERT_TRUE(fonts.AddFont("blocks", font));
        fonts.SetDefaultFont(font);
        lang::StrMan::Instance().ClearSet();
        lang::SwearFilter::Instance().Clear();
        ui::GetUIMan().SetEditText(nullptr);
        StartSounds();
    }
    void TearDown() override
    {
        ui::GetUIMan().SetEditText(nullptr);
        audio::Audio::Instance().Shutdown();
        bass::SetCaptureHook(nullptr, nullptr);
        bass::UseNoSoundDevice(false);
        FontManager::Instance().SetDefaultFont(nullptr);
        FontManager::Instance().RemoveFont("blocks", true);
        lang::StrMan::Instance().ClearSet();
        lang::SwearFilter::Instance().Clear();
        UIImageTest::TearDown();
    }

    // The key sound as a bank entry, and the level one playing sound mixes to.
    void StartSounds()
    {
        bass::UseNoSoundDevice(true);
        bass::SetCaptureHook(CaptureMix, nullptr);
        uitest::WriteBytes("snd/key.wav", sound_files::FlatWav(44100, SOUND_FRAMES, 8192));
        uitest::WriteText("snd/bank.lua", std::string("SoundBank = { { Name = '") + ui::UIText::KEY_SOUND +
                                              "', Filename = 'snd/key.wav' } }\n");
        audio::Audio::Instance().Init("snd/bank.lua");
        ASSERT_TRUE(audio::Audio::Instance().IsEnabled());
        audio::Audio::Instance().PlaySound(ui::UIText::KEY_SOUND, 1.0f);
        m_SoundLevel = PeakOfMix();
        ASSERT_GT(m_SoundLevel, 0.0f);
    }
    float PeakOfMix()
    {
        Mix().clear();
        EXPECT_TRUE(bass::AdvanceFrames(SOUND_FRAMES * 2));
        float peak = 0.0f;
        for (size_t i = 0; i < Mix().size(); i += 2) peak = std::max(peak, std::fabs(Mix()[i]));
        return peak;
    }
    // How many key sounds started since the last call: they play at once and add up.
    int SoundsStarted() { return static_cast<int>(std::lround(PeakOfMix() / m_SoundLevel)); }

    // A text in a rectangle, with the block font.
    void Place(ui::UIText& text, const math::Vec2& pos, const math::Vec2& size)
    {
        text.SetFont("blocks");
        text.SetRect(pos, size);
    }
    static input::KeyRecord Key(int32_t code)
    {
        input::KeyRecord key;
        key.code = code;
        key.down = key.changed = true;
        return key;
    }
    void Press(ui::UIText& text, int32_t code)
    {
        const input::KeyRecord key = Key(code);
        text.OnKey(&key);
    }
    // Pixels: x of a screen unit, and the reverse.
    static float Px(int pixels) { return static_cast<float>(pixels) / 200.0f; }
    static float Py(int pixels) { return static_cast<float>(pixels) / 100.0f; }

    float m_SoundLevel = 0.0f;
};

}  // namespace uitext
