#pragma once
// Widget texts on the headless device: a bitmap font of 8 x 8 pixel blocks
// (every printable ASCII code, "é" and "€"), the caret image, and the
// interface sounds on the no-sound device, counted from the mixed output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "support/sound_files.h"
#include "bass/testing.h"
#include "font/bitmap_font.h"
#include "font/font_manager.h"
#include "input/keyboard.h"
#include "lang/tables/strman.h"
#include "lang/tables/swear_filter.h"
#include "ui/ui_text.h"
#include "support/files.h"
#include "support/ui_image_fixture.h"
#include "win32/testing.h"
#include "win32/windows.h"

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
        testfiles::WriteSolidPng("ui_img/cursor.png", 4, 4, 0xFF000000 | CARET_RGB);
        testfiles::WriteSolidPng("ui_img/textfont.png", 8, 8, 0xFFFFFFFF);
        testfiles::WriteText("ui_img/textfont.lua",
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
        FontManager::Instance().SetDefaultFont(nullptr);
        FontManager::Instance().RemoveFont("blocks", true);
        lang::StrMan::Instance().ClearSet();
        lang::SwearFilter::Instance().Clear();
        UIImageTest::TearDown();
    }

    // The key sound as a bank entry, and the level one playing sound mixes
    // to. The audio object runs for the whole test program: samples it has
    // cached would not survive a restart of the library.
    void StartSounds()
    {
        static float s_Level = 0.0f;
        if (!audio::Audio::Instance().IsEnabled()) {
            bass::UseNoSoundDevice(true);
            bass::SetCaptureHook(CaptureMix, nullptr);
            testfiles::WriteBytes("snd/key.wav", sound_files::FlatWav(44100, SOUND_FRAMES, 8192));
            testfiles::WriteText("snd/bank.lua", std::string("SoundBank = { { Name = '") + ui::UIText::KEY_SOUND +
                                                     "', Filename = 'snd/key.wav' } }\n");
            audio::Audio::Instance().Init("snd/bank.lua");
            ASSERT_TRUE(audio::Audio::Instance().IsEnabled());
            audio::Audio::Instance().PlaySound(ui::UIText::KEY_SOUND, 1.0f);
            s_Level = PeakOfMix();
        }
        m_SoundLevel = s_Level;
        ASSERT_GT(m_SoundLevel, 0.0f);
        PeakOfMix();  // what an earlier test left playing ends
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

    // A frame on the device SetUp started, cleared to black.
    void Begin()
    {
        ASSERT_TRUE(Gfx()->BeginFrame());
        Gfx()->SetDefaultRenderStates();
        Gfx()->SetDefaultTextureStages();
        Gfx()->Clear(uitest::CLEAR, 1.0f, 0, true, false, false);
    }
    // Holds or lets go of a modifier key (SDL scancodes: 224 left Control,
    // 225 left Shift); the key state changes as the message is taken.
    void Modifier(int scancode, bool down)
    {
        if (down)
            win32::testing::FeedKeyDown(m_pHandler->GetHandle(), scancode);
        else
            win32::testing::FeedKeyUp(m_pHandler->GetHandle(), scancode);
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    }
    // A text in a rectangle, with the block font.
    void Place(ui::UIText& text, const math::Vec2& pos, const math::Vec2& size)
    {
        text.SetFont("blocks");
        text.SetRect(pos, size);
    }
    // The edited field of the caret tests: "abc", left aligned, in the block
    // font, the caret after its end.
    void EditAbc(ui::UIText& text)
    {
        Place(text, {0.0975f, 0.2f}, {0.51f, 0.41f});
        text.SetHJust(ui::UIText::HJUST_LEFT);
        text.SetCanEdit(true);
        text.SetText(u"abc");
        ui::GetUIMan().SetEditText(&text);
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
    // The box of the pixels that show the caret image at half strength over
    // black (the box under a selection); false when none does.
    bool BoxOfHalfCaret(int& x0, int& y0, int& x1, int& y1) const
    {
        x0 = y0 = 1 << 30;
        x1 = y1 = -1;
        for (int y = 0; y < static_cast<int>(m_H); ++y)
            for (int x = 0; x < static_cast<int>(m_W); ++x) {
                const uint32_t p = Pixel(x, y);
                const int green = static_cast<int>((p >> 8) & 0xFF);
                if ((p & 0xFF00FF) != 0 || green < 0x7F || green > 0x80) continue;
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        return x1 >= 0;
    }
    // Pixels: x of a screen unit, and the reverse.
    static float Px(int pixels) { return static_cast<float>(pixels) / 200.0f; }
    static float Py(int pixels) { return static_cast<float>(pixels) / 100.0f; }

    float m_SoundLevel = 0.0f;
};

}  // namespace uitext
