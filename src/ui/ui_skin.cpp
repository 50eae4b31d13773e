/*
 * Turns the skin table of a Lua theme file into sets of sprites and draws widget backgrounds from
 * them. LoadSkins fills the manager's named set, one UISkinData for each accepted entry. A
 * widget's UISkinElement holds just a name and looks the skin up at each use, so it works with
 * whatever set is loaded at that moment. The sprites belong to the skin and are shared by the
 * widgets that use it, which is why Render sets a piece's rectangle right before drawing it. Sizes
 * are fractions of the screen, as UISprite measures them.
 */
#include "ui/ui_skin.h"

#include <cmath>
#include <memory>

#include "graphics/graphics_util.h"
#include "script/scripthelper.h"
#include "util/log.h"
#include "util/profiler.h"

namespace ui {

namespace {

// The order is row by row, so a piece's index is 3 * row + column: BC is 3 * 2 + 1 = 7. Render
// computes its indices the same way, so the two must change together.
const char* const PIECE_KEYS[9] = {"TL", "TC", "TR", "CL", "CC", "CR", "BL", "BC", "BR"};

bool ValidState(int state) { return state >= 0 && state < UISkinData::STATE_COUNT; }

}  // namespace

// ---- UISkinData ------------------------------------------------------------

void UISkinData::LoadState(int state, const LuaPlus::LuaObject& value)
{
    if (!ValidState(state)) return;
    if (value.IsString()) {
        SetPiece(state, UISkinState::SINGLE_PIECE, value.GetString());
        m_States[state].m_Single = true;
    } else if (value.IsTable()) {
        m_States[state].m_Single = false;
        // A key absent from the table reads as an empty name, and SetPiece then releases that
        // piece instead of keeping the one of an earlier load.
        for (int piece = 0; piece < 9; ++piece) SetPiece(state, piece, script::GetString(value, PIECE_KEYS[piece], ""));
    } else {
        script::NoteWrongKind(value, "a state of its Skin", "a text or a table of pieces");
    }
}

void UISkinData::SetPiece(int state, int piece, const std::string& name)
{
    if (!ValidState(state) || piece < 0 || piece >= UISkinState::PIECE_COUNT) return;
    UISprite& sprite = m_States[state].m_Pieces[piece];
    if (name.empty()) {
        sprite.Release();
        return;
    }
    sprite.Create(name, math::Vec2(0, 0), math::Vec2(1, 1), false);
    // Measured again now that the corners are 0 to 1, so the size covers the whole image. The
    // current size is passed in because GetFrameSize leaves its argument alone when there is no
    // image.
    math::Vec2 size = sprite.GetSize();
    sprite.GetFrameSize(size, 1.0f);
    sprite.SetSize(size);
}

// The top left piece stands for all nine, so the grid assumes pieces of equal size.
math::Vec2 UISkinData::GetPieceSize(int state) const
{
    if (!ValidState(state)) return math::Vec2(0, 0);
    const UISkinState& s = m_States[state];
    if (s.m_Single) return s.m_Pieces[UISkinState::SINGLE_PIECE].GetSize();
    if (s.m_Pieces[0].IsLoaded()) return s.m_Pieces[0].GetSize();
    return math::Vec2(0, 0);
}

// Only one piece is checked: the single image, or the top left one of a nine-piece state. Other
// pieces may be empty and then simply draw nothing.
bool UISkinData::IsStateLoaded(int state) const
{
    if (!ValidState(state)) return false;
    const UISkinState& s = m_States[state];
    return s.m_Pieces[s.m_Single ? UISkinState::SINGLE_PIECE : 0].IsLoaded();
}

// ---- UISkinElement ---------------------------------------------------------

UISkinData* UISkinElement::GetSkin() const { return UISkinManager::Instance().GetSkin(m_Name); }

// Rounds each axis up to whole pieces: with a piece 0.05 wide, a width of 0.12 is 2.4 pieces,
// becomes 3 and gives 0.15. A single image has no grid, so it keeps the requested size unless that
// is near zero, when it takes its natural size.
math::Vec2 UISkinElement::FitSize(const math::Vec2& size) const
{
    const UISkinData* skin = GetSkin();
    if (!skin || !skin->m_ClampSize) return size;
    const UISkinState& off = skin->GetState(UISkinData::STATE_OFF);
    if (size.Magnitude() < 0.001f) {
        if (off.m_Single) return off.m_Pieces[UISkinState::SINGLE_PIECE].GetSize();
        const math::Vec2 piece = skin->GetPieceSize(UISkinData::STATE_OFF);
        return math::Vec2(piece.x * 3, piece.y * 3);
    }
    if (off.m_Single) return size;
    const math::Vec2 piece = skin->GetPieceSize(UISkinData::STATE_OFF);
    // An empty piece fits nothing: there is no whole number of them.
    if (piece.x <= 0 || piece.y <= 0) return size;
    // Half a pixel of tolerance, so a size a rounding short of n pieces stays n.
    const float n = std::ceil(size.x / piece.x - 0.5f / static_cast<float>(g_ScreenW));
    const float m = std::ceil(size.y / piece.y - 0.5f / static_cast<float>(g_ScreenH));
    return math::Vec2(n * piece.x, m * piece.y);
}

void UISkinElement::Render(int state, const math::Vec2& pos, const math::Vec2& size, uint32_t color)
{
    util::ProfileScope scope("UISkinElement");
    UISkinData* skin = GetSkin();
    if (!skin || !ValidState(state)) return;
    if (!skin->IsStateLoaded(state)) {
        // The fallback recurses once at most, because a missing off state returns without another
        // call.
        if (state != UISkinData::STATE_OFF) Render(UISkinData::STATE_OFF, pos, size, color);
        return;
    }
    UISkinState& s = skin->GetState(state);
    if (s.m_Single) {
        UISprite& piece = s.m_Pieces[UISkinState::SINGLE_PIECE];
        piece.SetRect(pos, size, 0, 1, color);
        piece.Render();
        return;
    }
    const math::Vec2 p = skin->GetPieceSize(state);
    // What is left between the two corner pieces: a width of 0.30 with pieces of 0.05 leaves 0.20
    // to stretch over. It goes negative when the widget is narrower than two pieces.
    const float midW = size.x - 2 * p.x, midH = size.y - 2 * p.y;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // Here i is the column and j the row. With a width of 0.08 and pieces of 0.05 the
            // middle column is dropped, and the right one starts at 0.05 - 0.02 = 0.03,
            // overlapping the left but still ending at 0.08.
            if ((i == 1 && midW < 0) || (j == 1 && midH < 0) || (i == 2 && size.x <= p.x) || (j == 2 && size.y <= p.y))
                continue;
            math::Vec2 at(pos.x + i * p.x, pos.y + j * p.y);
            if (i == 2) at.x = pos.x + p.x + midW;
            if (j == 2) at.y = pos.y + p.y + midH;
            UISprite& piece = s.m_Pieces[3 * j + i];
            piece.SetRect(at, p, 0, 1, color);
            math::Vec2 drawn = p;
            if (i == 1) drawn.x = midW;
            if (j == 1) drawn.y = midH;
            piece.SetSize(drawn);
            piece.Render();
        }
    }
}

// ---- UISkinManager ---------------------------------------------------------

UISkinManager& UISkinManager::Instance()
{
    static UISkinManager s_Manager;
    return s_Manager;
}

void UISkinManager::LoadSkins(const std::string& file)
{
    // The old skins go before the file is read, so a theme that fails to load leaves the set
    // empty.
    ClearSet();
    // What the game does without the theme.
    const char* const withoutTheme = "widgets show without skins";
    LuaPlus::LuaState* state = script::CreateState();
    std::string error = "no Lua state to run it in";
    if (!state || !script::LoadScriptFile(state, file, &error)) {
        LOG_MSG(util::MSG_ERROR) << "Unable to load UI theme " << file << "!";
        script::ReportPresentFileFault(file, "did not load: " + error, withoutTheme);
        if (state) LuaPlus::LuaState::Destroy(state);
        return;
    }
    {
        // The enclosing block ends the life of these Lua objects before the state they refer to is
        // destroyed.
        LuaPlus::LuaObject skins = script::GetGlobal(state, "Skin");
        if (!skins.IsTable()) script::ReportFileFault(file, script::DescribeNoTable(state, "Skin"), withoutTheme);
        const int count = skins.IsTable() ? skins.GetTableCount() : 0;
        for (int i = 1; i <= count; ++i) {
            LuaPlus::LuaObject entry = skins.GetByIndex(i);
            if (!script::IsTableEntry(entry, "Skin")) {
                LOG_MSG(util::MSG_WARNING) << "Skipping entry " << i << " of UI theme " << file << ": not a table";
                continue;
            }
            std::unique_ptr<UISkinData> skin(new UISkinData);
            skin->m_Name = script::GetString(entry, "Name", "");
            skin->m_ClampSize = script::GetBool(entry, "ClampSize", true);
            skin->LoadState(UISkinData::STATE_OFF, script::GetField(entry, "MouseOff"));
            skin->LoadState(UISkinData::STATE_OVER, script::GetField(entry, "MouseOver"));
            skin->LoadState(UISkinData::STATE_CLICK, script::GetField(entry, "MouseClick"));
            const std::string name = skin->m_Name;
            // The set takes the skin over only when AddElement accepts it; a refused one is
            // deleted by the unique_ptr.
            if (AddElement(name, skin.get())) skin.release();
        }
    }
    // Past the read budget the theme is a cut one: it fails whole.
    if (!script::ReportReadFaults(state, file, withoutTheme)) ClearSet();
    LuaPlus::LuaState::Destroy(state);
}

}  // namespace ui
