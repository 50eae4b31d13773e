#pragma once
#include <string>

#include "luaplus/luaplus.h"
#include "math/vector.h"

namespace script {
class WriteLua;
}

namespace background {

class BGScene;

// One object placed in a background scene: a decal, a soft body, a biped, a
// particle system or a game's own component. The scene owns its elements,
// keeps them in a back and a front list by sort and ticks, draws and saves
// them; the editor's brushes create and move them.
class BGElement {
public:
    // Kind numbers; the type names of kinds 0 to 8 are what records hold.
    enum Kind {
        KIND_PARTSYS = 0,
        KIND_DECAL = 1,
        KIND_UVDECAL = 2,
        KIND_BOBDECAL = 3,
        KIND_ROTDECAL = 4,
        KIND_GLOWDECAL = 5,
        KIND_PANDECAL = 6,
        KIND_BIPED = 7,
        KIND_SOFTBODY = 8,
        KIND_CUSTOM = 10,
        KIND_UNKNOWN = 11,
    };

    explicit BGElement(BGScene* scene);
    virtual ~BGElement();

    virtual void Render(const math::Vec2& viewOffset, float zoom);
    // A red box over the element's screen rectangle.
    virtual void DebugDraw(const math::Vec2& viewOffset, float zoom);
    virtual void Tick(float dt);
    // Reads the common keys; positions, sizes and directions come in
    // reference units and are converted to the scene's.
    virtual void Load(const LuaPlus::LuaObject& record);
    // Writes the common keys, converted back to reference units.
    virtual void Save(script::WriteLua& writer);
    virtual void RecalcRadius();
    virtual void ReleaseTextures();
    // Makes the textures of what the element shows, so its first frame need
    // not; it binds and never draws, so it may run outside a frame.
    virtual void PreloadTextures();
    virtual void ResetState();
    virtual bool UsesFile(const std::string& name) const;
    virtual std::string GetFileName() const;
    virtual void CopyFrom(const BGElement& other);
    // Sets the kind's file and (re)creates what it shows.
    virtual void SetFile(const std::string& name);

    // The element of that type name: a built-in kind, else a component of
    // the scene's component factory; null when neither knows the name.
    static BGElement* Create(BGScene* scene, const std::string& typeName);
    static int TypeFromName(const std::string& typeName);
    static std::string TypeName(int kind);
    // One record of a level file's "Background" list; null, silently, for a
    // record that is no table, has no "Type" or names an unknown type.
    static BGElement* ReadElement(BGScene* scene, const LuaPlus::LuaObject& record);

    // The screen position of the element's centre; in a wrapping scene the
    // element shows at its nearest repeat.
    math::Vec2 GetScreenPos(const math::Vec2& viewOffset, float zoom) const;
    bool IsOnScreen(const math::Vec2& viewOffset, float zoom) const;
    bool IntersectsRect(const math::Vec2& a, const math::Vec2& b) const;
    bool ContainsPoint(const math::Vec2& p) const;
    // Back to the values of the last load; nothing for an element never loaded.
    void RestoreInitialState();
    // A copy in the same scene, made by type name; null when that fails.
    BGElement* Clone() const;

    // The type name Save writes: the component's name or the kind's.
    std::string GetSavedTypeName() const;

    BGScene* GetScene() const { return m_pScene; }
    int GetKind() const { return m_Kind; }
    const std::string& GetTypeName() const { return m_TypeName; }

    std::string m_TypeName;
    int m_Kind = KIND_UNKNOWN;
    BGScene* m_pScene = nullptr;
    math::Vec2 m_Pos{0.0f, 0.0f};
    math::Vec2 m_Size{0.0f, 0.0f};
    math::Vec2 m_Dir{0.0f, 0.0f};
    math::Vec2 m_StartPos{0.0f, 0.0f};
    math::Vec2 m_Radius{0.0f, 0.0f};
    float m_Sort = 0.0f;
    float m_Rotation = 0.0f;
    bool m_Pickable = true;

    math::Vec2 m_InitialPos{0.0f, 0.0f};
    math::Vec2 m_InitialSize{0.0f, 0.0f};
    math::Vec2 m_InitialDir{0.0f, 0.0f};
    math::Vec2 m_InitialStartPos{0.0f, 0.0f};
    float m_InitialSort = 0.0f;
    float m_InitialRotation = 0.0f;
    bool m_HasInitial = false;

private:
    BGElement(const BGElement&) = delete;
    BGElement& operator=(const BGElement&) = delete;
};

}  // namespace background
