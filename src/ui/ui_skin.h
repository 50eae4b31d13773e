#pragma once
// Skins: a widget background drawn from nine images per mouse state (four
// fixed corners, four edges stretched along one axis, a centre stretched
// along both), so one small set of images frames widgets of any size.
// Skins come from Lua skin files (global table Skin) and are kept by name.
#include <cstdint>
#include <string>

#include "math/vector.h"
#include "num/named_set.h"
#include "ui/ui_sprite.h"

namespace LuaPlus {
class LuaObject;
}

namespace ui {

// One mouse state of a skin: pieces 0 to 8 are TL, TC, TR, CL, CC, CR, BL,
// BC, BR; piece 9 is the one image of a single state.
struct UISkinState {
    static const int PIECE_COUNT = 10;
    static const int SINGLE_PIECE = 9;

    UISprite m_Pieces[PIECE_COUNT];
    bool m_Single = false;
};

class UISkinData {
public:
    // The mouse states off, over and click, numbered as the widget states.
    enum { STATE_OFF = 0, STATE_OVER = 1, STATE_CLICK = 2, STATE_COUNT = 3 };

    // A string names the single image; a table holds the nine piece names
    // under TL to BR; anything else leaves the state as it is.
    void LoadState(int state, const LuaPlus::LuaObject& value);
    // An empty name empties the piece; otherwise the piece shows the sprite or
    // image file at its natural size.
    void SetPiece(int state, int piece, const std::string& name);
    // The size every piece of the state is drawn with.
    math::Vec2 GetPieceSize(int state) const;
    bool IsStateLoaded(int state) const;

    const UISkinState& GetState(int state) const { return m_States[state]; }
    UISkinState& GetState(int state) { return m_States[state]; }

    std::string m_Name;
    bool m_ClampSize = true;

private:
    UISkinState m_States[STATE_COUNT];
};

// A widget's skin, owned by the widget. It finds its skin by name each time
// it is used, so skins loaded again never leave it pointing at a deleted one.
class UISkinElement {
public:
    explicit UISkinElement(const std::string& name) : m_Name(name) {}

    const std::string& GetName() const { return m_Name; }
    // The skin of that name now, or null.
    UISkinData* GetSkin() const;
    // A size fitted to whole pieces of the off state (unchanged without a skin
    // or without clamping); a size near zero becomes three pieces.
    math::Vec2 FitSize(const math::Vec2& size) const;
    // Draws the state, or the off state when that state is not loaded.
    void Render(int state, const math::Vec2& pos, const math::Vec2& size, uint32_t color);

private:
    std::string m_Name;
};

class UISkinManager : public num::NamedSet<UISkinData*> {
public:
    static UISkinManager& Instance();

    // Replaces every skin by those of the file.
    void LoadSkins(const std::string& file);
    UISkinElement* CreateElement(const std::string& name) const { return new UISkinElement(name); }
    UISkinData* GetSkin(const std::string& name) const { return GetElement(name); }

private:
    UISkinManager() : num::NamedSet<UISkinData*>(true, true) {}
};

}  // namespace ui
