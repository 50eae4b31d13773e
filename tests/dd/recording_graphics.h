/*
 * Stands in for the real graphics device by registering itself as the shared one while it lives.
 * The two plain array draws copy their vertices into a single list in call order, and render state
 * changes go into a second list. The other calls do nothing and report success or return null, so
 * indexed draws leave no trace in either list.
 */
#pragma once
// A device that draws nothing and remembers every draw and state change, so
// the debug-draw batches can be checked without a screen.
#include <vector>

#include "graphics/graphics_util.h"

// One draw call. The list that doesn't match its vertex type stays empty. Field order matters,
// since the draw methods fill the struct by position.
struct RecordedDraw {
    Graphics::PRIMITIVE kind;
    std::vector<ScreenVertex> vertices;
    std::vector<Vertex3D> vertices3D;
};

class RecordingGraphics : public Graphics {
public:
    RecordingGraphics(uint16_t width, uint16_t height)
    {
        m_Width = width;
        m_Height = height;
        // There is one shared pointer, so keep a single instance alive at a time: a second would
        // take it over, and destroying either one clears it.
        s_pGraphics = this;
    }
    ~RecordingGraphics() override { s_pGraphics = nullptr; }

    std::vector<RecordedDraw> draws;
    // Kept apart from draws, so the order of state changes among themselves is known, but not
    // which draw they came before.
    std::vector<std::pair<RENDER_STATE, unsigned>> states;

    bool Init() override { return true; }
    bool CreateDevice(unsigned, unsigned, bool, bool) override { return true; }
    void RegisterImageFormats() override {}
    void* CreateFlashRenderHandler() override { return nullptr; }
    void GetWidescreenSize(unsigned&, unsigned&, bool) override {}
    bool Shutdown() override { return true; }
    bool ReleaseDevice() override { return true; }
    bool Reset(unsigned, unsigned, bool) override { return true; }
    bool BeginFrame() override { return true; }
    void EndFrame() override {}
    void Clear(uint32_t, float, unsigned, bool, bool, bool) override {}
    bool Present() override { return true; }
    void SetDefaultRenderStates() override {}
    void SetDefaultTextureStages() override {}
    void SetTextureStageState(unsigned, STAGE_TYPE, STAGE_VALUE) override {}
    // Repeated values are recorded too, so a test sees each call and not just the changes.
    void SetRenderState(RENDER_STATE kind, unsigned value) override { states.emplace_back(kind, value); }
    void SetTexture(unsigned, Image*) override {}
    void SetTransform(TRANSFORM, const math::Matrix&) override {}
    void SetViewport(const Viewport&) override {}
    void DrawArray(const ScreenVertex* vertices, unsigned count, PRIMITIVE kind) override
    {
        // The vertices are copied, so the record stays valid whatever the caller later does with
        // its buffer. A count of zero still adds an entry.
        draws.push_back({kind, std::vector<ScreenVertex>(vertices, vertices + count), {}});
    }
    void DrawIndexed(const ScreenVertex*, unsigned, const uint16_t*, unsigned, PRIMITIVE) override {}
    void DrawIndexedDualTex(const ScreenVertex2*, unsigned, const uint16_t*, unsigned, PRIMITIVE) override {}
    void DrawArray3D(const Vertex3D* vertices, unsigned count, PRIMITIVE kind) override
    {
        draws.push_back({kind, {}, std::vector<Vertex3D>(vertices, vertices + count)});
    }
    void DrawIndexed3D(const Vertex3D*, unsigned, const uint16_t*, unsigned, PRIMITIVE) override {}
    // The loaders and factories from here on return null, so this device suits only code that can
    // do without images, fonts and movies.
    Image* LoadImage(const std::string&) override { return nullptr; }
    Image* LoadImageFromMemory(const void*, unsigned) override { return nullptr; }
    DynamicImage* CreateDynamicImage(uint16_t, uint16_t, uint16_t) override { return nullptr; }
    Font* CreateFont(const std::string&) override { return nullptr; }
    AVI* CreateMovie(const std::string&) override { return nullptr; }
    void DeleteMovie(AVI*) override {}
    ImageCache* CreateImageCache(int, int, int) override { return nullptr; }
    Image* ComposeImage(int, int, int, const std::vector<ImagePart>&) override { return nullptr; }
};
