/*
 * Calls that a test may want to inspect are appended to public vectors in call order, while the
 * remaining overrides do nothing and answer with success or null. Constructing a recorder puts it
 * in the shared s_pGraphics pointer, so code that draws through that pointer reaches it until it
 * is destroyed or another takes its place. No method empties the records: they grow over the
 * object's life, and a test that wants only later calls clears them itself.
 */
#pragma once
// A Graphics that draws nothing and records what it was asked: draws, render
// and stage states, textures, shutdowns. Checks what engine code sends to the
// device without a screen; the interface's own bodies run as they are.
#include <cstdint>
#include <utility>
#include <vector>

#include "graphics/graphics_util.h"

// One array draw, with its vertices copied. A 2D draw fills `vertices` and a 3D draw `vertices3D`;
// the other list stays empty, and a draw of zero vertices leaves both empty.
struct RecordedDraw {
    Graphics::PRIMITIVE kind;
    std::vector<ScreenVertex> vertices;
    std::vector<Vertex3D> vertices3D;
};

class RecordingGraphics : public Graphics {
public:
    // A size of 0 keeps the interface's default screen size.
    explicit RecordingGraphics(uint16_t width = 0, uint16_t height = 0)
    {
        if (width) m_Width = width;
        if (height) m_Height = height;
        s_pGraphics = this;
    }
    ~RecordingGraphics() override
    {
        // The check keeps a newer recorder in place: with A built before B, destroying A leaves B
        // current. Destroying B then leaves null, since the earlier pointer is not restored.
        if (s_pGraphics == this) s_pGraphics = nullptr;
    }

    bool Init() override { return true; }
    bool CreateDevice(unsigned, unsigned, bool, bool) override { return true; }
    void RegisterImageFormats() override {}
    void* CreateFlashRenderHandler() override { return nullptr; }
    void GetWidescreenSize(unsigned&, unsigned&, bool) override {}
    bool Shutdown() override
    {
        ++shutdowns;
        return true;
    }
    bool ReleaseDevice() override { return true; }
    bool Reset(unsigned, unsigned, bool) override { return true; }
    bool BeginFrame() override { return true; }
    void EndFrame() override {}
    void Clear(uint32_t, float, unsigned, bool, bool, bool) override {}
    bool Present() override { return true; }
    void SetDefaultRenderStates() override {}
    void SetDefaultTextureStages() override {}
    void SetTextureStageState(unsigned stage, STAGE_TYPE kind, STAGE_VALUE value) override
    {
        stages.push_back({stage, kind, value});
    }
    void SetRenderState(RENDER_STATE kind, unsigned value) override { states.emplace_back(kind, value); }
    // Only the pointer is kept, so a test may compare it after the image is gone but must not
    // follow it.
    void SetTexture(unsigned stage, Image* image) override { textures.emplace_back(stage, image); }
    void SetTransform(TRANSFORM, const math::Matrix&) override {}
    void SetViewport(const Viewport&) override {}
    void DrawArray(const ScreenVertex* vertices, unsigned count, PRIMITIVE kind) override
    {
        draws.push_back({kind, std::vector<ScreenVertex>(vertices, vertices + count), {}});
        // Replaces the previous draw's vertices: after draws of 4 and then 3 vertices, `drawn`
        // holds 3 while `draws` holds two entries.
        drawn.assign(vertices, vertices + count);
        kinds.push_back(kind);
    }
    // Indexed draws leave no record, so an empty `draws` does not prove that nothing was drawn.
    void DrawIndexed(const ScreenVertex*, unsigned, const uint16_t*, unsigned, PRIMITIVE) override {}
    void DrawIndexedDualTex(const ScreenVertex2*, unsigned, const uint16_t*, unsigned, PRIMITIVE) override {}
    void DrawArray3D(const Vertex3D* vertices, unsigned count, PRIMITIVE kind) override
    {
        // `drawn` and `kinds` stay untouched, so indexes part once 3D draws mix in: after 2D, 3D,
        // 2D, `kinds[1]` belongs to `draws[2]`.
        draws.push_back({kind, {}, std::vector<Vertex3D>(vertices, vertices + count)});
    }
    void DrawIndexed3D(const Vertex3D*, unsigned, const uint16_t*, unsigned, PRIMITIVE) override {}
    Image* LoadImage(const std::string&) override { return nullptr; }
    Image* LoadImageFromMemory(const void*, unsigned) override { return nullptr; }
    DynamicImage* CreateDynamicImage(uint16_t, uint16_t, uint16_t) override { return nullptr; }
    Font* CreateFont(const std::string&) override { return nullptr; }
    AVI* CreateMovie(const std::string&) override { return nullptr; }
    void DeleteMovie(AVI*) override {}
    ImageCache* CreateImageCache(int, int, int) override { return nullptr; }
    Image* ComposeImage(int, int, int, const std::vector<ImagePart>&) override { return nullptr; }

    struct Stage {
        unsigned stage;
        STAGE_TYPE kind;
        STAGE_VALUE value;
    };
    // Every 2D and 3D array draw in order.
    std::vector<RecordedDraw> draws;
    // The vertices of the last 2D array draw, and the kind of each 2D draw.
    std::vector<ScreenVertex> drawn;
    std::vector<PRIMITIVE> kinds;
    std::vector<Stage> stages;
    std::vector<std::pair<RENDER_STATE, unsigned>> states;
    std::vector<std::pair<unsigned, Image*>> textures;
    int shutdowns = 0;
};
