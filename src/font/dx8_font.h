#pragma once
// System and TrueType faces: GDI draws each character the first time it is
// needed, and its coverage is copied into a square cell of one 1024 x 1024
// A4R4G4B4 texture of the device. When every cell is taken, a cached glyph
// is recycled.
#include <cstdint>
#include <vector>

#include "d3d8/d3d8.h"
#include "font/font.h"
#include "win32/windows.h"

class DX8Font : public Font {
public:
    static const int TEXTURE_SIZE = 1024;

    explicit DX8Font(const std::string& name);
    ~DX8Font() override;

    // Always rebuilds: GDI fonts, texture and an empty cache.
    bool Create(const std::string& face, int width, uint32_t height, int weight, uint32_t charSet,
                bool dropShadow) override;
    void PrintW(const std::u16string& text, const math::Vec2& position, const math::Vec2& box, uint32_t flags,
                uint32_t color, bool trailing = false) override;
    void FlushGlyphs(bool draw) override;
    GlyphData* GetGlyph(uint16_t code) override;
    void BindTexture() override;
    virtual void Release();

    GlyphData* CacheGlyph(uint16_t code);
    void RasterGlyph(GlyphData* glyph);
    void CopyGlyph(GlyphData* glyph);
    uint32_t ReadPixel(int x, int y) const;
    static bool HasGlyph(uint16_t code, const GLYPHSET* ranges);

    int GetCellSize() const { return m_CellSize; }
    int GetFreeCellCount() const { return static_cast<int>(m_FreeCells.size()); }
    IDirect3DTexture8* GetTexture() const { return m_pTexture; }
    const uint32_t* GetStagingPixels() const { return m_pStaging; }
    HFONT GetGdiFont() const { return m_hFont; }
    uint32_t GetCharSet() const { return m_CharSet; }

private:
    // The GDI objects and the texture every flush and draw needs.
    bool IsUsable() const { return m_pTexture && m_hDC && m_hBitmap; }
    // The glyph set of the font selected into the DC.
    static std::vector<uint8_t> ReadRanges(HDC dc);
    static const GLYPHSET* Ranges(const std::vector<uint8_t>& storage);
    // Copies the glyphs rasterised since the staging bitmap was last emptied.
    void CopyStaged();

    IDirect3DTexture8* m_pTexture = nullptr;
    HDC m_hDC = nullptr;
    HBITMAP m_hBitmap = nullptr;
    HFONT m_hFont = nullptr;
    HFONT m_hFallback = nullptr;
    uint32_t* m_pStaging = nullptr;
    uint16_t* m_pLocked = nullptr;
    int m_LockedPitch = 0;  // in texels
    bool m_Draw = false;
    std::vector<GlyphData*> m_FreeCells;
    int m_Pending = 0;
    int m_CellSize = 0;
    std::vector<uint8_t> m_MainRanges;
    std::vector<uint8_t> m_FallbackRanges;
    int m_StageX = 0;
    int m_StageY = 0;
    std::vector<GlyphData*> m_Staged;  // rasterised, not yet copied
    uint32_t m_CharSet = 0;
};
