#pragma once
#include <string>

#include "background/element_brush.h"

namespace editor {
class EditorMain;
class EditorBrush;
}  // namespace editor

namespace background {

class BGBiped;

// Adds a sprite-set file to those the decal brush offers after its own; a
// name already listed (letter case ignored) is not added twice.
void AddDecalSpriteFile(const std::string& file);

// Places decals of six kinds from sprite-set sprites. Ctrl steps the kind,
// Shift toggles additive blending, a Shift-drag sizes the decal.
class DecalBrush : public ElementBrush {
public:
    enum DecalKind { PLAIN = 0, TRANSIENT, ROTATING, BOBBING, UV, GLOW, KIND_COUNT };

    // The creator: the brush and its sprite-set panel "Decals".
    static editor::EditorBrush* Create(editor::EditorMain* editor);
    static const char* KindName(int kind);

    explicit DecalBrush(BGEditor* editor);

    void OnCtrl() override;
    void OnShift() override;
    void OnDrag(const math::Vec2& delta) override;
    void AlphaStep(float delta) override;
    void OnPick(const std::string& name) override { CreateElement(name); }
    void CreateElement(const std::string& name) override;
    // The pan kind moves by its vector; showing it as the direction while
    // setting it would send the decal off.
    bool PreviewsMotion() const override { return m_Kind != TRANSIENT; }
    bool HasMotion() const override { return m_Kind != PLAIN && m_Kind != GLOW; }

    int GetKind() const { return m_Kind; }
    bool IsAdditive() const { return m_Additive; }

private:
    int m_Kind = PLAIN;
    bool m_Additive = false;
};

// Places particle systems (".p2d" files); a Shift-drag sizes their emission
// rectangle.
class PartBrush : public ElementBrush {
public:
    static editor::EditorBrush* Create(editor::EditorMain* editor);
    explicit PartBrush(BGEditor* editor);

    void OnDrag(const math::Vec2& delta) override;
    void OnPick(const std::string& name) override;
    void CreateElement(const std::string& name) override;
};

// Places soft bodies (".sbd" files); Shift toggles additive blending.
class SoftbodyBrush : public ElementBrush {
public:
    static editor::EditorBrush* Create(editor::EditorMain* editor);
    explicit SoftbodyBrush(BGEditor* editor);

    void OnShift() override;
    void OnDrag(const math::Vec2& delta) override;
    void AlphaStep(float delta) override;
    void OnPick(const std::string& name) override;
    void CreateElement(const std::string& name) override;

    bool IsAdditive() const { return m_Additive; }

private:
    bool m_Additive = false;
};

// Places bipeds playing one animation; Ctrl mirrors the biped.
class BipedBrush : public ElementBrush {
public:
    static editor::EditorBrush* Create(editor::EditorMain* editor);
    explicit BipedBrush(BGEditor* editor);

    void OnCtrl() override;
    void OnPick(const std::string& name) override;
    void CreateElement(const std::string& name) override;

private:
    // The biped made last; the same object as the held element until placed.
    BGBiped* m_pBiped = nullptr;
};

}  // namespace background
