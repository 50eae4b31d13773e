#pragma once
// The SWF player's render handler on the Direct3D 8 device: bitmap textures,
// triangle meshes and thick lines in the movie's twips, colour transforms
// through the texture factor, and masks through the stencil buffer.
#include "d3d8/d3d8.h"
#include "gameswf/gameswf.h"

namespace gameswf {

// A movie bitmap: an index into the handler's texture list, and the size of
// the picture it was made from (its texture is the next power of two up).
class bitmap_info_d3d : public bitmap_info {
public:
    bitmap_info_d3d(int texture_index, int width, int height, int pitch, image::id_image kind);
    // Releases its texture: a movie that goes takes its bitmaps with it.
    ~bitmap_info_d3d() override;
    int get_width() const override { return m_Width; }
    int get_height() const override { return m_Height; }
    int GetTextureIndex() const { return m_TextureIndex; }
    // Bytes per row of the picture the texture was filled from.
    int GetPitch() const { return m_Pitch; }
    image::id_image GetKind() const { return m_Kind; }

private:
    int m_TextureIndex;
    int m_Width;
    int m_Height;
    int m_Pitch;
    image::id_image m_Kind;
};

render_handler* create_render_handler_d3d(IDirect3DDevice8* device);
void reset_render_handler_d3d(IDirect3DDevice8* device, render_handler* handler);
void release_render_handler_d3d(render_handler* handler);

// The texture a bitmap draws with (null when it has none).
IDirect3DTexture8* GetBitmapTexture(const bitmap_info* bitmap);

}  // namespace gameswf
