/*
 * Builds a font from a Lua description and an image holding its glyphs. Init hands the path to
 * Load, which runs the script in a Lua state of its own; Read then copies the metrics, loads the
 * image and fills the glyph map, so drawing needs nothing of Lua. PrintW breaks a text into the
 * line buffers and passes them on to be rendered. The font owns its image.
 */
#include "font/bitmap_font.h"

#include <algorithm>

#include "graphics/graphics_util.h"
#include "graphics/image.h"
#include "luaplus/luaplus.h"
#include "script/scripthelper.h"
#include "util/log.h"

namespace {

// What the game does without a description that does not load.
const char WITHOUT_FONT[] = "its texts show in the default font";

}  // namespace

BitmapFont::BitmapFont(const std::string& name) : Font(name) {}

BitmapFont::~BitmapFont() { delete m_pImage; }

bool BitmapFont::Init(const std::string& face, int, uint32_t, bool, bool, int) { return Load(face); }

bool BitmapFont::Load(const std::string& file)
{
    LuaPlus::LuaState* state = script::CreateState();
    // This text is reported when no state could be made, since the condition below then skips
    // LoadScriptFile and its own reason.
    std::string error = "no Lua state to run it in";
    if (!state || !script::LoadScriptFile(state, file, &error)) {
        LOG_MSG(util::MSG_ERROR) << "Unable to load font file " << file << "!";
        script::ReportNamedFileFault(file, "did not load: " + error, WITHOUT_FONT);
        if (state) LuaPlus::LuaState::Destroy(state);
        return false;
    }
    // Every Lua object goes out of scope before its state is destroyed.
    const bool read = Read(state, file);
    LuaPlus::LuaState::Destroy(state);
    return read;
}

bool BitmapFont::Read(LuaPlus::LuaState* state, const std::string& file)
{
    const LuaPlus::LuaObject globals = state->GetGlobals();
    m_LineSpacing = script::GetInt(globals, "Offset", 0);
    m_ImageFile = script::GetString(globals, "Img", "");
    const LuaPlus::LuaObject table = script::GetTable(globals, "Font");
    Graphics* graphics = Graphics::Instance();
    // Dropped before any check, so a failed read leaves no image of an earlier file behind.
    delete m_pImage;
    m_pImage = nullptr;
    // A description without its glyph table, or without an image to cut
    // them from, draws no text at all: the file fails as a broken one does.
    std::string fault;
    if (!table.IsTable() || m_ImageFile.empty()) {
        // A value of the wrong kind, or a read cut short by the budget, can also look missing, so
        // those causes are named before plain absence.
        const std::string kinds = script::DescribeWrongKinds(state);
        if (!script::ReadWithinBudget(state))
            fault = script::DescribeBudgetFault(state);
        else if (!kinds.empty())
            fault = "did not load: " + kinds;
        else
            fault = table.IsTable() ? "did not load: it names no image Img" : "did not load: it holds no table Font";
    } else if (graphics && !(m_pImage = graphics->LoadImage(m_ImageFile))) {
        fault = "did not load: its image " + m_ImageFile + " did not load";
    }
    // Without a graphics object there is neither image nor fault, and the font fails without a
    // report.
    if (!fault.empty() || !m_pImage) {
        if (!fault.empty()) {
            LOG_MSG(util::MSG_ERROR) << "Font file " << file << " " << fault;
            script::ReportFileFault(file, fault, WITHOUT_FONT);
        }
        return false;
    }
    m_TextureWidth = m_pImage->GetWidth();
    m_TextureHeight = m_pImage->GetHeight();
    // An image side of 0 counts as 1, so the divisions for the texture coordinates stay defined.
    const float imageW = static_cast<float>(m_TextureWidth > 0 ? m_TextureWidth : 1);
    const float imageH = static_cast<float>(m_TextureHeight > 0 ? m_TextureHeight : 1);

    {
        const int count = table.GetTableCount();
        bool first = true;
        for (int i = 1; i <= count; ++i) {
            const LuaPlus::LuaObject entry = table.GetByIndex(i);
            if (!script::IsTableEntry(entry, "Font")) continue;
            GlyphData* glyph = new GlyphData;
            glyph->x = script::GetInt(entry, "x", 0);
            glyph->y = script::GetInt(entry, "y", 0);
            glyph->w = script::GetInt(entry, "w", 0);
            glyph->h = script::GetInt(entry, "h", 0);
            glyph->Offset = script::GetInt(entry, "Offset", 0);
            glyph->PreOffset = script::GetInt(entry, "PreOffset", 0);
            // Every entry counts toward the height, also those dropped below.
            const uint32_t h = static_cast<uint32_t>(glyph->h);
            // The tallest entry sets the font height: 12, 16 and 9 give 16. The first one
            // overwrites whatever an earlier read left.
            m_Height = first ? h : std::max(m_Height, h);
            first = false;
            // "Glyph" gives one signed byte, so it serves codes 1 to 127.
            const std::string character = script::GetString(entry, "Glyph", "");
            // Only the first byte of Glyph counts, so "A" gives 65; GlyphID is read when Glyph is
            // absent or empty. It is cut to 16 bits, so 65536 becomes 0 and is dropped below.
            uint16_t code;
            if (!character.empty())
                code = static_cast<uint16_t>(static_cast<int16_t>(static_cast<signed char>(character[0])));
            else
                code = static_cast<uint16_t>(script::GetInt(entry, "GlyphID", 0));
            if (code == 0) {
                delete glyph;
                continue;
            }
            glyph->Code = code;
            const int u1 = script::GetInt(entry, "u1", 0), v1 = script::GetInt(entry, "v1", 0);
            glyph->Extra[0] = u1;
            glyph->Extra[1] = v1;
            // Stored as an extent, not a corner: u1 10 and u2 26 leave 16.
            glyph->Extra[2] = script::GetInt(entry, "u2", 0) - u1;
            glyph->Extra[3] = script::GetInt(entry, "v2", 0) - v1;
            // Pixels become fractions of the image: in one 256 wide, x 64 and w 16 give origin
            // 0.25 and size 0.0625.
            glyph->UVOrigin = math::Vec2(static_cast<float>(glyph->x) / imageW, static_cast<float>(glyph->y) / imageH);
            glyph->UVSize = math::Vec2(static_cast<float>(glyph->w) / imageW, static_cast<float>(glyph->h) / imageH);
            glyph->Stamp = 0.0f;
            glyph->Pending = false;
            // The map takes over the glyph only when the add succeeds; a refused one is deleted
            // here.
            if (!m_Glyphs.AddElementByKey(GlyphKey(code), glyph)) delete glyph;
        }
    }
    // Past the read budget the glyphs are a cut set: the file fails.
    return script::ReportReadFaults(state, file, WITHOUT_FONT);
}

void BitmapFont::PrintW(const std::u16string& text, const math::Vec2& position, const math::Vec2& box,
                        uint32_t flags, uint32_t color, bool)
{
    if (box.x <= 0.00001f || text.empty()) return;
    int lines = 0, length = 0;
    // The box is in fractions of the screen: 0.5 on a screen 1024 wide breaks lines at 512 pixels.
    BreakLines(text, static_cast<int>(static_cast<float>(g_ScreenW) * box.x),
               static_cast<int>(static_cast<float>(g_ScreenH) * box.y), m_Lines, m_LineGlyphs, lines, length);
    RenderLines(position, box, color, m_Lines, m_LineGlyphs, lines, length, flags, true);
}

void BitmapFont::BindTexture()
{
    if (m_pImage) m_pImage->SetTexture(0);
}
