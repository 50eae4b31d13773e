#pragma once
// A running headless device with the sprite set, the skins and the language
// reset around every test, and helpers to read the drawn pixels back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/engine_device.h"
#include "support/files.h"
#include "font/bitmap_font.h"
#include "font/font_manager.h"
#include "resman/resman.h"
#include "ui/sprite_set.h"
#include "ui/ui_manager.h"
#include "ui/ui_skin.h"

namespace uitest {

// The file writers, as the image tests have always called them.
using namespace testfiles;

const uint32_t CLEAR = 0xFF000000;

class UIImageTest : public devicetest::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        ui::SpriteSet::Instance().ClearSet();
        ui::UISkinManager::Instance().ClearSet();
        ui::GetUIMan().SetLanguage("English");
    }
    void TearDown() override
    {
        ui::SpriteSet::Instance().ClearSet();
        ui::UISkinManager::Instance().ClearSet();
        ui::GetUIMan().SetLanguage("English");
        // The surfaces the manager keeps must not outlive the device's textures.
        res::ResMan::Instance().ReleaseAll();
        DeviceTest::TearDown();
    }

    // A frame begun with the default states and cleared to black.
    void BeginFrame(uint32_t w, uint32_t h)
    {
        StartDevice(w, h);
        BeginClearedFrame(CLEAR);
    }
    std::vector<uint32_t> EndAndRead()
    {
        Gfx()->EndFrame();
        m_Pixels = BackBuffer(&m_W, &m_H);
        return m_Pixels;
    }
    uint32_t Pixel(int x, int y) const { return m_Pixels[static_cast<size_t>(y) * m_W + x] & 0xFFFFFF; }
    // The pixels of one colour (alpha ignored) as a bounding box; false when none.
    bool BoxOf(uint32_t rgb, int& x0, int& y0, int& x1, int& y1) const
    {
        x0 = y0 = 1 << 30;
        x1 = y1 = -1;
        for (UINT y = 0; y < m_H; ++y)
            for (UINT x = 0; x < m_W; ++x)
                if (Pixel(static_cast<int>(x), static_cast<int>(y)) == (rgb & 0xFFFFFF)) {
                    x0 = std::min<int>(x0, x);
                    y0 = std::min<int>(y0, y);
                    x1 = std::max<int>(x1, x);
                    y1 = std::max<int>(y1, y);
                }
        return x1 >= 0;
    }
    int CountOf(uint32_t rgb) const
    {
        int n = 0;
        for (uint32_t p : m_Pixels)
            if ((p & 0xFFFFFF) == (rgb & 0xFFFFFF)) ++n;
        return n;
    }

    std::vector<uint32_t> m_Pixels;
    UINT m_W = 0, m_H = 0;
};

// A bitmap font whose printable ASCII glyphs are all one 8 x 8 white block,
// so text shows as white blocks; its files go into `folder`. Added to the
// font manager under `name`; null when it does not load.
inline Font* AddBlockFont(const std::string& folder, const std::string& name)
{
    WriteSolidPng(folder + "/font.png", 8, 8, 0xFFFFFFFF);
    WriteText(folder + "/font.lua", "Img = '" + folder +
                                        "/font.png'\nFont = {}\n"
                                        "for i = 32, 126 do Font[#Font + 1] = { GlyphID = i, x = 0, y = 0, "
                                        "w = 8, h = 8 } end\n");
    Font* font = new BitmapFont(name);
    if (!font->Init(folder + "/font.lua", 0, 0, false, false, 0)) {
        delete font;
        return nullptr;
    }
    if (!FontManager::Instance().AddFont(name, font)) return nullptr;
    return font;
}

}  // namespace uitest
