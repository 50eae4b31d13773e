/*
 * Draws system and TrueType text by rasterising characters with GDI on demand and keeping them in
 * cells of a texture. The base class's BreakLines asks GetGlyph for each character, which reserves
 * a cell through CacheGlyph; FlushGlyphs then draws the pending glyphs into a staging bitmap and
 * copies their coverage to the texture, and only then are their widths known. PrintW runs this
 * layout and hands the result to RenderLines. A glyph object sits either in m_FreeCells or in
 * m_Glyphs and carries its cell with it. Nothing is printed until Create has made the texture, DC
 * and bitmap.
 */
#include "font/dx8_font.h"

#include <cstring>

#include "graphics/dx8_graphics.h"
#include "util/frame_timer.h"
#include "util/log.h"

namespace {

// Printing shares one set of layout arrays among all system fonts.
Font::Line s_Lines[Font::MAX_LINES];
Font::GlyphData* s_Glyphs[Font::MAX_CHAR];

IDirect3DDevice8* Device()
{
    Dx8Graphics* graphics = Dx8Graphics::Instance();
    return graphics ? graphics->GetD3DDevice() : nullptr;
}

// Cell x and y in the texture, then the nominal width and height.
enum { CELL_X = 0, CELL_Y = 1, NOMINAL_W = 2, NOMINAL_H = 3 };

}  // namespace

DX8Font::DX8Font(const std::string& name) : Font(name) {}

DX8Font::~DX8Font() { Release(); }

// Can run on a font that was never created, or twice in a row, since each handle is tested and
// then nulled. Glyphs already in m_Glyphs stay there; Create removes them itself.
void DX8Font::Release()
{
    // The DC goes first, so that the bitmap and fonts are no longer selected into it when they are
    // deleted.
    if (m_hDC) {
        DeleteDC(m_hDC);
        m_hDC = nullptr;
    }
    if (m_hBitmap) {
        DeleteObject(m_hBitmap);
        m_hBitmap = nullptr;
    }
    if (m_hFont) {
        DeleteObject(m_hFont);
        m_hFont = nullptr;
    }
    if (m_hFallback) {
        DeleteObject(m_hFallback);
        m_hFallback = nullptr;
    }
    if (m_pTexture) {
        m_pTexture->Release();
        m_pTexture = nullptr;
    }
    // The pixels belong to the DIB section deleted above, so the pointer is dropped, not freed.
    m_pStaging = nullptr;
    m_pLocked = nullptr;
    m_MainRanges.clear();
    m_FallbackRanges.clear();
    for (GlyphData* cell : m_FreeCells) delete cell;
    m_FreeCells.clear();
    m_Pending = 0;
}

// Asks twice: with null for the size in bytes, then to fill a buffer of that size. GLYPHSET ends
// in an array of variable length, hence the raw bytes. An empty result means the ranges could not
// be read, and HasGlyph then finds no character in them.
std::vector<uint8_t> DX8Font::ReadRanges(HDC dc)
{
    std::vector<uint8_t> storage;
    const DWORD size = GetFontUnicodeRanges(dc, nullptr);
    if (size < sizeof(GLYPHSET)) return storage;
    storage.assign(size, 0);
    GLYPHSET* set = reinterpret_cast<GLYPHSET*>(storage.data());
    set->cbThis = size;
    if (GetFontUnicodeRanges(dc, set) == 0) storage.clear();
    return storage;
}

const GLYPHSET* DX8Font::Ranges(const std::vector<uint8_t>& storage)
{
    return storage.empty() ? nullptr : reinterpret_cast<const GLYPHSET*>(storage.data());
}

bool DX8Font::Create(const std::string& face, int width, uint32_t height, int weight, uint32_t charSet,
                     bool dropShadow)
{
    Release();
    // The cache starts empty; the colour toggle, which owns no cell, stays.
    for (int i = m_Glyphs.GetElementCount() - 1; i >= 0; --i) {
        // Going backwards keeps the indices still to be visited valid during removal. Tab and line
        // feed entries go as well, since GetGlyph adds them again on demand; the toggle is added
        // only by the constructor.
        GlyphData* glyph = m_Glyphs.GetElementByIndex(i);
        if (glyph && glyph->Code != CHAR_COLOR_TOGGLE) m_Glyphs.RemoveElementByKey(m_Glyphs.GetKeyByIndex(i), true);
    }

    m_Height = height;
    m_Width = width;
    m_Weight = weight;
    m_DropShadow = dropShadow;
    m_CharSet = charSet;
    m_TextureWidth = TEXTURE_SIZE;
    m_TextureHeight = TEXTURE_SIZE;
    const int signedHeight = static_cast<int>(height);
    // Height 16 gives 28.8, so cells of 28 pixels. Height 569 gives 1024, a single cell, and 570
    // is refused below.
    m_CellSize = static_cast<int>(static_cast<float>(signedHeight) * 1.8f);
    if (signedHeight <= 0 || m_CellSize > TEXTURE_SIZE) {
        LOG_MSG(util::MSG_ERROR) << "Unable to create Font " << m_Name << " of height " << signedHeight
                                 << ": its glyph cell does not fit the font texture";
        m_CellSize = 0;
        return false;
    }

    // Whole cells only: at 28 pixels, 1024 / 28 is 36, which makes 36 * 36 = 1296 cells and leaves
    // 16 pixels unused on each axis.
    const int cells = TEXTURE_SIZE / m_CellSize;
    m_FreeCells.reserve(static_cast<size_t>(cells * cells));
    for (int i = 0; i < cells; ++i) {
        for (int j = 0; j < cells; ++j) {
            GlyphData* cell = new GlyphData;
            cell->Stamp = -1.0f;
            cell->Extra[CELL_X] = i * m_CellSize;
            cell->Extra[CELL_Y] = j * m_CellSize;
            cell->Extra[NOMINAL_W] = width;
            cell->Extra[NOMINAL_H] = signedHeight;
            cell->UVOrigin = math::Vec2(static_cast<float>(cell->Extra[CELL_X]) / TEXTURE_SIZE,
                                        static_cast<float>(cell->Extra[CELL_Y]) / TEXTURE_SIZE);
            cell->UVSize = math::Vec2(static_cast<float>(width) / TEXTURE_SIZE,
                                      static_cast<float>(signedHeight) / TEXTURE_SIZE);
            m_FreeCells.push_back(cell);
        }
    }

    IDirect3DDevice8* device = Device();
    if (!device) {
        LOG_MSG(util::MSG_ERROR) << "Unable to create Font texture for " << face << " : no device";
        return false;
    }
    // Direct3D restores a managed texture after a device reset, so the cached glyphs survive one
    // without being drawn again.
    const HRESULT result = device->CreateTexture(TEXTURE_SIZE, TEXTURE_SIZE, 0, 0, D3DFMT_A4R4G4B4,
                                                 D3DPOOL_MANAGED, &m_pTexture);
    if (FAILED(result) || !m_pTexture) {
        m_pTexture = nullptr;
        LOG_MSG(util::MSG_ERROR) << "Unable to create Font texture for " << face << " : "
                                 << Dx8Graphics::ErrorString(result);
        return false;
    }
    D3DLOCKED_RECT locked;
    if (SUCCEEDED(m_pTexture->LockRect(0, &locked, nullptr, 0))) {
        // Zero is fully transparent in A4R4G4B4. The size comes from Pitch, as a row may be longer
        // than its 1024 texels.
        std::memset(locked.pBits, 0, static_cast<size_t>(TEXTURE_SIZE) * static_cast<size_t>(locked.Pitch));
        m_pTexture->UnlockRect(0);
    }

    m_hDC = CreateCompatibleDC(nullptr);
    BITMAPINFO info;
    std::memset(&info, 0, sizeof(info));
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = TEXTURE_SIZE;
    info.bmiHeader.biHeight = -TEXTURE_SIZE;  // top-down
    info.bmiHeader.biPlanes = 1;
    // At 32 bits a row has no padding, so ReadPixel can index the pixels as y * 1024 + x.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    m_hBitmap = CreateDIBSection(m_hDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    m_pStaging = static_cast<uint32_t*>(bits);
    if (!m_hBitmap) m_pStaging = nullptr;
    SetMapMode(m_hDC, MM_TEXT);

    m_hFont = CreateFontA(signedHeight, width, 0, 0, weight, FALSE, FALSE, FALSE, charSet, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, VARIABLE_PITCH, face.c_str());
    if (!m_hFont) {
        LOG_MSG(util::MSG_ERROR) << "Unable to create Font Object for " << face;
        return false;
    }
    // The fallback may be missing: its ranges then stay empty and RasterGlyph keeps the font
    // already selected.
    m_hFallback = CreateFontA(signedHeight, width, 0, 0, weight, FALSE, FALSE, FALSE, charSet, OUT_DEFAULT_PRECIS,
                              CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, "Verdana");

    SelectObject(m_hDC, m_hFont);
    m_MainRanges = ReadRanges(m_hDC);
    if (m_hFallback) {
        SelectObject(m_hDC, m_hFallback);
        m_FallbackRanges = ReadRanges(m_hDC);
    }
    return true;
}

// The current layout serial on a hit keeps CacheGlyph from recycling the glyph while the same text
// is being looked up. Stamp is not renewed, so a glyph's age counts from when it was cached, not
// from its last use.
Font::GlyphData* DX8Font::GetGlyph(uint16_t code)
{
    GlyphData* glyph = m_Glyphs.GetElementByKey(GlyphKey(code));
    if (!glyph) {
        // Tab and line feed are layout: they need an entry for the pen to
        // move while drawing, but no cell and nothing rasterised.
        if (code != CHAR_TAB && code != CHAR_LINE_FEED) return CacheGlyph(code);
        glyph = AddEmptyGlyph(code);
        if (!glyph) return nullptr;
    }
    glyph->LayoutSerial = m_LayoutSerial;
    return glyph;
}

// Gives the code a glyph object together with its cell, from the free list or by taking over a
// cached glyph. Size and pixels come with the next flush. Returns null when no glyph may be taken,
// as when one text needs more different characters than there are cells.
Font::GlyphData* DX8Font::CacheGlyph(uint16_t code)
{
    const float now = util::FrameTimer::Instance().GetTotalTime();
    GlyphData* glyph = nullptr;
    if (!m_FreeCells.empty()) {
        // Cells go out from the last column and row backwards.
        glyph = m_FreeCells.back();
        m_FreeCells.pop_back();
        glyph->Offset = 0;
        glyph->PreOffset = 0;
    } else {
        // The most recently cached glyph that is older than 0.01 s; never
        // one of the text being laid out, never the colour toggle.
        int chosen = -1;
        float best = 0.0f;
        for (int i = 0; i < m_Glyphs.GetElementCount(); ++i) {
            const GlyphData* candidate = m_Glyphs.GetElementByIndex(i);
            if (candidate->ControlMarker || candidate->LayoutSerial == m_LayoutSerial) continue;
            const float age = now - candidate->Stamp;
            if (age <= 0.01f || age >= 1e11f) continue;
            // With ages of 0.005, 0.5 and 3 s, the first is too young and 0.5 wins over 3.
            if (chosen < 0 || age < best) {
                chosen = i;
                best = age;
            }
        }
        if (chosen < 0) return nullptr;
        glyph = m_Glyphs.GetElementByIndex(chosen);
        // False here, unlike the removal in Create, because the object lives on under the new code
        // with the same cell.
        m_Glyphs.RemoveElementByKey(m_Glyphs.GetKeyByIndex(chosen), false);
    }
    glyph->Code = code;
    glyph->Stamp = now;
    glyph->Pending = true;
    glyph->LayoutSerial = m_LayoutSerial;
    m_Glyphs.AddElementByKey(GlyphKey(code), glyph);
    ++m_Pending;
    return glyph;
}

// BreakLines calls this before measuring, because the width and height of a new glyph are set
// here. Without draw the sizes are still taken, but no character is drawn, nothing reaches the
// texture and the glyphs stay pending.
void DX8Font::FlushGlyphs(bool draw)
{
    if (m_Pending == 0) return;
    m_Draw = draw;
    if (!IsUsable()) {
        // Nothing to draw with: the glyphs stay pending, with no size.
        m_Pending = 0;
        return;
    }
    SelectObject(m_hDC, m_hBitmap);
    if (m_hFont) SelectObject(m_hDC, m_hFont);
    if (draw) {
        SetTextColor(m_hDC, 0xFFFFFF);
        SetBkColor(m_hDC, 0);
        SetTextAlign(m_hDC, TA_LEFT | TA_TOP);
        SetMapperFlags(m_hDC, ASPECT_FILTERING);
    }
    // Locked before rasterising: a flush that brings more glyphs than the
    // staging bitmap holds copies them a bitmap at a time.
    bool locked = false;
    if (draw) {
        D3DLOCKED_RECT rect;
        if (FAILED(m_pTexture->LockRect(0, &rect, nullptr, 0))) {
            LOG_MSG(util::MSG_WARNING) << "Unable to lock rect!";
        } else {
            locked = true;
            m_pLocked = static_cast<uint16_t*>(rect.pBits);
            m_LockedPitch = rect.Pitch / 2;
        }
    }
    m_Staged.clear();
    // With a border the first glyph starts one pixel in, which leaves room for the outline on its
    // left and top.
    m_StageX = m_StageY = m_Border ? 1 : 0;
    for (int i = 0; i < m_Glyphs.GetElementCount(); ++i) RasterGlyph(m_Glyphs.GetElementByIndex(i));
    CopyStaged();
    if (locked) {
        m_pTexture->UnlockRect(0);
        m_pLocked = nullptr;
    }
    m_Pending = 0;
}

void DX8Font::CopyStaged()
{
    for (GlyphData* glyph : m_Staged) CopyGlyph(glyph);
    m_Staged.clear();
}

// Null ranges give false for any code. A range ends before low + cGlyphs: low 0x20 with 95 glyphs
// holds 0x20 to 0x7E.
bool DX8Font::HasGlyph(uint16_t code, const GLYPHSET* ranges)
{
    if (!ranges) return false;
    for (DWORD i = 0; i < ranges->cRanges; ++i) {
        const uint32_t low = ranges->ranges[i].wcLow;
        if (code >= low && code < low + ranges->ranges[i].cGlyphs) return true;
    }
    // The face draws what it lacks above Latin-1 through font linking.
    return code > 255;
}

// Measures one pending character, draws it at the staging position and records its rectangle for
// CopyGlyph. A character found in neither font is logged and still drawn, with the fallback if
// there is one.
void DX8Font::RasterGlyph(GlyphData* glyph)
{
    if (!glyph || !glyph->Pending || glyph->ControlMarker) return;
    const char16_t character = static_cast<char16_t>(glyph->Code);
    if (HasGlyph(glyph->Code, Ranges(m_MainRanges))) {
        if (m_hFont) SelectObject(m_hDC, m_hFont);
    } else {
        if (!HasGlyph(glyph->Code, Ranges(m_FallbackRanges)))
            LOG_MSG(util::MSG_ERROR) << "Unable to find support for glyph " << static_cast<int>(glyph->Code)
                                     << " in either font!";
        if (m_hFallback) SelectObject(m_hDC, m_hFallback);
    }
    SIZE extent = {0, 0};
    GetTextExtentPoint32W(m_hDC, &character, 1, &extent);
    const int cx = extent.cx, cy = extent.cy;
    const int start = m_Border ? 1 : 0;
    // With 28-pixel cells, no border and 12-pixel characters, X = 1008 still fits, as it needs
    // 1021; the next X, 1036, starts a row 30 pixels lower.
    if (m_StageX + cx + 1 > TEXTURE_SIZE) {
        m_StageX = start;
        m_StageY += m_CellSize + (m_Border ? 3 : 2);
    }
    // The staging bitmap is full: what it holds goes to the texture first,
    // then it is drawn over from the top.
    if (m_StageY + cy + (m_Border ? 1 : 0) > TEXTURE_SIZE && !m_Staged.empty()) {
        CopyStaged();
        m_StageX = m_StageY = start;
    }
    RECT fill;
    if (m_Border)
        fill = {m_StageX - 1, m_StageY - 1, m_StageX + cx + 3, m_StageY + cy + 2};
    else
        fill = {m_StageX, m_StageY, m_StageX + cx + 2, m_StageY + cy + 1};
    // Clears what earlier glyphs left here, since the bitmap is not wiped as a whole.
    FillRect(m_hDC, &fill, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));

    if (m_Border) {
        // The rectangle takes in the outline: a 12 x 20 character at stage position (1, 1) is
        // recorded at (0, 0) with size 15 x 22.
        glyph->x = m_StageX - 1;
        glyph->y = m_StageY - 1;
        glyph->w = cx + 3;
        glyph->h = cy + 2;
    } else {
        glyph->x = m_StageX;
        glyph->y = m_StageY;
        glyph->w = cx;
        glyph->h = cy;
    }
    glyph->UVSize = math::Vec2(static_cast<float>(glyph->w) / TEXTURE_SIZE, static_cast<float>(glyph->h) / TEXTURE_SIZE);
    if (m_Draw) ExtTextOutW(m_hDC, m_StageX, m_StageY, ETO_OPAQUE, nullptr, &character, 1, nullptr);
    m_Staged.push_back(glyph);
    m_StageX += m_CellSize + (m_Border ? 4 : 0);
}

// Anything outside the bitmap reads as 0, so the neighbour scan in CopyGlyph needs no edge checks.
uint32_t DX8Font::ReadPixel(int x, int y) const
{
    if (!m_pStaging || x < 0 || y < 0 || x >= TEXTURE_SIZE || y >= TEXTURE_SIZE) return 0;
    return m_pStaging[static_cast<size_t>(y) * TEXTURE_SIZE + static_cast<size_t>(x)];
}

void DX8Font::CopyGlyph(GlyphData* glyph)
{
    if (!glyph || !glyph->Pending || glyph->ControlMarker || !m_pLocked) return;
    const int cellX = glyph->Extra[CELL_X], cellY = glyph->Extra[CELL_Y];
    const int shift = m_Border ? 1 : 0;
    // The copy stays inside the glyph's own cell.
    const int rows = std::min(glyph->h, m_CellSize);
    // With a border the copy begins one texel further right, so one column fewer fits in the cell.
    const int columns = std::min(glyph->w, m_CellSize - shift);
    for (int i = 0; i < rows; ++i) {
        uint16_t* row = m_pLocked + static_cast<size_t>(cellY + i) * static_cast<size_t>(m_LockedPitch) + cellX + shift;
        for (int j = 0; j < columns; ++j) {
            // Text is drawn white on black, so the low byte serves as coverage, and its top 4 bits
            // become the alpha of a white texel. 0x9C gives 9 and the texel 0x9FFF.
            const uint32_t coverage = (ReadPixel(glyph->x + j, glyph->y + i) & 0xFF) >> 4;
            uint16_t texel = 0;
            if (coverage > 0) {
                texel = static_cast<uint16_t>((coverage << 12) | 0x0FFF);
            } else if (m_Border) {
                // An empty pixel that touches a lit one, diagonals included, becomes opaque black;
                // these texels form the outline.
                const int sx = glyph->x + j, sy = glyph->y + i;
                for (int dy = -1; dy <= 1 && !texel; ++dy)
                    for (int dx = -1; dx <= 1 && !texel; ++dx)
                        if ((dx || dy) && ReadPixel(sx + dx, sy + dy) > 0) texel = 0xF000;
            }
            row[j] = texel;
        }
    }
    RECT dirty = {cellX, cellY, cellX + glyph->w + shift, cellY + glyph->h};
    m_pTexture->AddDirtyRect(&dirty);
    // Cleared only after the copy, so a glyph that did not reach the texture is tried again by a
    // later flush.
    glyph->Pending = false;
}

void DX8Font::BindTexture()
{
    Dx8Graphics* graphics = Dx8Graphics::Instance();
    IDirect3DDevice8* device = Device();
    if (!device) return;
    device->SetTexture(0, m_pTexture);
    device->SetTexture(1, nullptr);
    // Cached states go through the graphics object, so its cache keeps telling
    // the truth about the device after a print.
    graphics->SetTextureStageState(1, Graphics::ST_COLOR_OP, Graphics::SV_DISABLE);
    graphics->SetTextureStageState(1, Graphics::ST_ALPHA_OP, Graphics::SV_DISABLE);
    graphics->SetRenderState(Graphics::RS_ALPHA_TEST, FALSE);
}

// Position and box are fractions of the screen, turned into pixels for the layout. If BreakLines
// fails, the line count is 0 and RenderLines draws nothing. The last argument is not used.
void DX8Font::PrintW(const std::u16string& text, const math::Vec2& position, const math::Vec2& box, uint32_t flags,
                     uint32_t color, bool)
{
    if (box.x <= 0.00001f || text.empty()) return;
    IDirect3DDevice8* device = Device();
    if (!device || !IsUsable()) return;
    Dx8Graphics* graphics = Dx8Graphics::Instance();
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    graphics->SetTextureStageState(0, Graphics::ST_MIP_FILTER, Graphics::SV_LINEAR);

    const float sw = static_cast<float>(g_ScreenW), sh = static_cast<float>(g_ScreenH);
    int lines = 0, length = 0;
    BreakLines(text, static_cast<int>(sw * box.x), static_cast<int>(sh * box.y), s_Lines, s_Glyphs, lines, length);
    if (m_DropShadow) {
        // The shadow goes first, 3 pixels to the left and 3 down, so that the text covers it; both
        // passes use the same layout. On a screen 800 pixels wide the shift in x is 3 / 800 =
        // 0.00375.
        RenderLines(math::Vec2(position.x - 3.0f / sw, position.y + 3.0f / sh), box, PackColorARGB(0, 0, 0, 255),
                    s_Lines, s_Glyphs, lines, length, flags, true);
    }
    RenderLines(position, box, color, s_Lines, s_Glyphs, lines, length, flags, true);
    // Text is always smoothed; sprites drawn after it keep the filter the game chose.
    if (!graphics->GetBilinearFilter()) {
        device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
        device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    }
}
