/*
 * Translates the engine's own render, stage and transform codes into Direct3D 8 ones and sends
 * them to the device. SetRenderState and SetTextureStageState remember the last value given, in
 * engine codes, and skip a call that repeats it. The default setters write to the device directly,
 * so they must afterwards put the marker value into the cache entries they made stale. Code that
 * changes a cached state directly on the device has to do the same, or a later set may be dropped
 * as a repeat. A missing device is logged in the setters, except in SetBilinearFilter, which
 * accepts it quietly.
 */
#include "graphics/avi.h"
#include "graphics/dx8_graphics.h"
#include "graphics/image.h"
#include "util/log.h"

namespace {

// Indexes the table with no range test of its own; SetRenderState rejects a kind of RENDER_STATE_C
// or more first. The table must stay in the order of the engine's render state codes, because
// position is the sole link between the two.
D3DRENDERSTATETYPE MapRenderState(unsigned kind)
{
    static const D3DRENDERSTATETYPE STATES[Graphics::RENDER_STATE_C] = {
        D3DRS_ALPHABLENDENABLE, D3DRS_ALPHATESTENABLE, D3DRS_ALPHAREF, D3DRS_LIGHTING, D3DRS_ZWRITEENABLE,
        D3DRS_ZENABLE,          D3DRS_SRCBLEND,        D3DRS_DESTBLEND, D3DRS_CULLMODE};
    return STATES[kind];
}

// Serves source and destination factors alike. An unknown code becomes source alpha in either
// role.
DWORD MapBlend(unsigned value)
{
    switch (value) {
    case Graphics::BLEND_ONE: return D3DBLEND_ONE;
    case Graphics::BLEND_ZERO: return D3DBLEND_ZERO;
    case Graphics::BLEND_SRCCOLOR: return D3DBLEND_SRCCOLOR;
    case Graphics::BLEND_INVSRCCOLOR: return D3DBLEND_INVSRCCOLOR;
    case Graphics::BLEND_SRCALPHA: return D3DBLEND_SRCALPHA;
    case Graphics::BLEND_INVSRCALPHA: return D3DBLEND_INVSRCALPHA;
    case Graphics::BLEND_DESTCOLOR: return D3DBLEND_DESTCOLOR;
    case Graphics::BLEND_INVDESTCOLOR: return D3DBLEND_INVDESTCOLOR;
    case Graphics::BLEND_DESTALPHA: return D3DBLEND_DESTALPHA;
    case Graphics::BLEND_INVDESTALPHA: return D3DBLEND_INVDESTALPHA;
    default: return D3DBLEND_SRCALPHA;
    }
}

// Blend factors and the cull mode have engine codes of their own and need translating. Other
// values pass through unchanged, so an alpha reference of 2 reaches the device as 2.
DWORD MapRenderValue(unsigned kind, unsigned value)
{
    switch (kind) {
    case Graphics::RS_SRC_BLEND:
    case Graphics::RS_DEST_BLEND: return MapBlend(value);
    case Graphics::RS_CULL_MODE:
        if (value == Graphics::CULL_CW) return D3DCULL_CW;
        if (value == Graphics::CULL_NONE) return D3DCULL_NONE;
        // An unknown cull code ends here too, on the same mode SetDefaultRenderStates selects.
        return D3DCULL_CCW;
    default: return value;
    }
}

// An unknown kind maps to the colour operation. SetTextureStageState filters such kinds just for
// the cached stages, so on a higher stage this default can be reached.
D3DTEXTURESTAGESTATETYPE MapStageType(unsigned kind)
{
    switch (kind) {
    case Graphics::ST_COLOR_ARG1: return D3DTSS_COLORARG1;
    case Graphics::ST_COLOR_ARG2: return D3DTSS_COLORARG2;
    case Graphics::ST_ALPHA_ARG1: return D3DTSS_ALPHAARG1;
    case Graphics::ST_ALPHA_ARG2: return D3DTSS_ALPHAARG2;
    case Graphics::ST_COLOR_OP: return D3DTSS_COLOROP;
    case Graphics::ST_ALPHA_OP: return D3DTSS_ALPHAOP;
    case Graphics::ST_MIP_FILTER: return D3DTSS_MIPFILTER;
    default: return D3DTSS_COLOROP;
    }
}

// Operations, arguments and filters share one switch because the engine numbers them in one list.
// The Direct3D results overlap: D3DTOP_DISABLE and D3DTA_CURRENT are both 1, so a result has
// meaning only together with the type from MapStageType.
DWORD MapStageValue(unsigned value)
{
    switch (value) {
    case Graphics::SV_MODULATE: return D3DTOP_MODULATE;
    case Graphics::SV_ADD: return D3DTOP_ADD;
    case Graphics::SV_SELECT_ARG1: return D3DTOP_SELECTARG1;
    case Graphics::SV_SELECT_ARG2: return D3DTOP_SELECTARG2;
    case Graphics::SV_DISABLE: return D3DTOP_DISABLE;
    case Graphics::SV_DIFFUSE: return D3DTA_DIFFUSE;
    case Graphics::SV_CURRENT: return D3DTA_CURRENT;
    case Graphics::SV_TEXTURE: return D3DTA_TEXTURE;
    case Graphics::SV_TFACTOR: return D3DTA_TFACTOR;
    case Graphics::SV_LINEAR: return D3DTEXF_LINEAR;
    case Graphics::SV_NONE: return D3DTEXF_NONE;
    default: return D3DTOP_MODULATE;
    }
}

D3DTRANSFORMSTATETYPE MapTransform(unsigned kind)
{
    if (kind == Graphics::TRANSFORM_WORLD) return D3DTS_WORLD;
    if (kind == Graphics::TRANSFORM_PROJECTION) return D3DTS_PROJECTION;
    if (kind >= Graphics::TRANSFORM_TEXTURE0 && kind <= Graphics::TRANSFORM_TEXTURE7) {
        // Texture transforms are consecutive on both sides, so the distance from the first carries
        // over: TRANSFORM_TEXTURE0 + 3 gives D3DTS_TEXTURE0 + 3, which is D3DTS_TEXTURE3.
        return static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + (kind - Graphics::TRANSFORM_TEXTURE0));
    }
    // The view matrix is also the answer for a code outside the known ones.
    return D3DTS_VIEW;
}

}  // namespace

// Forgets what was sent without touching the device. An entry holding the marker matches no
// ordinary value, so the next set of that state goes through.
void Dx8Graphics::ClearCaches()
{
    for (uint32_t& word : m_RenderStateCache) word = RENDER_STATE_MARKER;
    for (auto& row : m_StageStateCache) {
        for (uint32_t& word : row) word = STAGE_STATE_MARKER;
    }
}

// Returns the engine's value, not the Direct3D one: after CULL_NONE is set, CULL_NONE comes back.
// The marker means either an invalid kind or a state not set since the cache was last cleared.
uint32_t Dx8Graphics::GetCachedRenderState(unsigned kind) const
{
    return kind < RENDER_STATE_C ? m_RenderStateCache[kind] : RENDER_STATE_MARKER;
}

// The stage and the kind are both checked before the array is read; a stage beyond the cached ones
// yields the marker even if it has been set.
uint32_t Dx8Graphics::GetCachedStageState(unsigned stage, unsigned kind) const
{
    return stage < CACHED_STAGES && kind < STAGE_TYPE_COUNT ? m_StageStateCache[stage][kind] : STAGE_STATE_MARKER;
}

void Dx8Graphics::SetRenderState(RENDER_STATE kind, unsigned value)
{
    // The cast turns a negative code into a large number, so one comparison guards both ends of
    // the cache array and of the table in MapRenderState.
    if (static_cast<unsigned>(kind) >= RENDER_STATE_C) {
        LOG_MSG(util::MSG_ERROR) << "Invalid render state " << static_cast<uint32_t>(kind);
        return;
    }
    // The comparison uses the untranslated value, so a repeat costs neither a mapping nor a device
    // call.
    if (m_RenderStateCache[kind] == value) return;
    m_RenderStateCache[kind] = value;
    if (!m_pd3dDevice) {
        LOG_MSG(util::MSG_ERROR) << "Invalid device!";
        return;
    }
    m_pd3dDevice->SetRenderState(MapRenderState(kind), MapRenderValue(kind, value));
}

void Dx8Graphics::SetTextureStageState(unsigned stage, STAGE_TYPE kind, STAGE_VALUE value)
{
    // Stages from CACHED_STAGES upwards have no row in the cache. They skip the kind check and the
    // comparison, and go to the device on each call.
    if (stage < CACHED_STAGES) {
        if (static_cast<unsigned>(kind) >= STAGE_TYPE_COUNT) {
            LOG_MSG(util::MSG_ERROR) << "Invalid texture stage state " << static_cast<uint32_t>(kind);
            return;
        }
        if (m_StageStateCache[stage][kind] == static_cast<uint32_t>(value)) return;
        m_StageStateCache[stage][kind] = static_cast<uint32_t>(value);
    }
    if (!m_pd3dDevice) {
        LOG_MSG(util::MSG_ERROR) << "Invalid device!";
        return;
    }
    const HRESULT result = m_pd3dDevice->SetTextureStageState(stage, MapStageType(kind), MapStageValue(value));
    if (FAILED(result)) {
        LOG_MSG(util::MSG_WARNING) << "Unable to set texture stage because " << ErrorString(result);
    }
}

// Bindings are not cached, so each call reaches the device or the image. A null image empties the
// stage.
void Dx8Graphics::SetTexture(unsigned stage, Image* image)
{
    if (!m_pd3dDevice) {
        LOG_MSG(util::MSG_ERROR) << "Invalid device!";
        return;
    }
    if (!image) {
        m_pd3dDevice->SetTexture(stage, nullptr);
        return;
    }
    // Every kind of image binds its own texture (SetTexture is virtual): a
    // file-backed image its surface, a dynamic image or a movie the texture
    // it fills.
    image->SetTexture(stage);
}

void Dx8Graphics::SetTransform(TRANSFORM kind, const math::Matrix& matrix)
{
    if (!m_pd3dDevice) {
        LOG_MSG(util::MSG_ERROR) << "Invalid device!";
        return;
    }
    // The matrix is handed over by reinterpreting its memory, with no copy or transpose. This
    // stops the build if the sizes differ, but it cannot notice a changed element order.
    static_assert(sizeof(math::Matrix) == sizeof(D3DMATRIX), "matrices share the device layout");
    m_pd3dDevice->SetTransform(MapTransform(kind), reinterpret_cast<const D3DMATRIX*>(matrix.Data()));
}

void Dx8Graphics::SetViewport(const Viewport& viewport)
{
    // A lost device is an expected, passing condition, so it is left without a log entry, ahead of
    // the test for a missing one.
    if (m_DeviceLost) return;
    if (!m_pd3dDevice) {
        LOG_MSG(util::MSG_ERROR) << "Invalid device!";
        return;
    }
    D3DVIEWPORT8 vp;
    vp.X = viewport.X;
    vp.Y = viewport.Y;
    vp.Width = viewport.Width;
    vp.Height = viewport.Height;
    vp.MinZ = viewport.MinZ;
    vp.MaxZ = viewport.MaxZ;
    const HRESULT result = m_pd3dDevice->SetViewport(&vp);
    if (FAILED(result)) {
        LOG_MSG(util::MSG_ERROR) << "Failed to set viewport for Camera: DX Error: " << ErrorString(result);
    }
}

void Dx8Graphics::SetBilinearFilter(bool on)
{
    // The comparison must come before the base class call, which is given the new setting.
    if (on == m_BilinearFilter) return;
    Graphics::SetBilinearFilter(on);
    // Without a device the choice is not lost: SetDefaultRenderStates picks its filter from
    // m_BilinearFilter.
    if (!m_pd3dDevice) return;
    const DWORD filter = on ? D3DTEXF_LINEAR : D3DTEXF_POINT;
    // These two filter types have no engine code in MapStageType, so the stage cache holds nothing
    // about them and needs no marking here.
    m_pd3dDevice->SetTextureStageState(0, D3DTSS_MAGFILTER, filter);
    m_pd3dDevice->SetTextureStageState(0, D3DTSS_MINFILTER, filter);
}

void Dx8Graphics::SetDefaultRenderStates()
{
    if (!m_pd3dDevice) {
        LOG_MSG(util::MSG_ERROR) << "Invalid device!";
        return;
    }
    // Alpha test and reference work together: with GREATER and 2, a pixel of alpha 2 is dropped
    // and one of alpha 3 is drawn. Blending is ordinary source-over, and depth testing and writing
    // are off, so later drawing covers earlier drawing.
    static const struct {
        D3DRENDERSTATETYPE state;
        DWORD value;
    } RENDER_STATES[] = {
        {D3DRS_WRAP0, 0},
        {D3DRS_WRAP1, 0},
        {D3DRS_WRAP2, 0},
        {D3DRS_WRAP3, 0},
        {D3DRS_LIGHTING, FALSE},
        {D3DRS_ALPHABLENDENABLE, TRUE},
        {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
        {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
        {D3DRS_ALPHATESTENABLE, TRUE},
        {D3DRS_ALPHAREF, 2},
        {D3DRS_ALPHAFUNC, D3DCMP_GREATER},
        {D3DRS_FILLMODE, D3DFILL_SOLID},
        {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_ZENABLE, FALSE},
        {D3DRS_ZVISIBLE, FALSE},
        {D3DRS_ZWRITEENABLE, FALSE},
        {D3DRS_STENCILENABLE, FALSE},
        {D3DRS_CLIPPING, FALSE},
        {D3DRS_CLIPPLANEENABLE, 0},
        {D3DRS_VERTEXBLEND, D3DVBF_DISABLE},
        {D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE},
        {D3DRS_FOGENABLE, FALSE},
    };
    for (const auto& rs : RENDER_STATES) m_pd3dDevice->SetRenderState(rs.state, rs.value);

    // Stage 0 multiplies texture by vertex colour, for colour and alpha alike. Disabling the
    // colour operation of stage 1 ends the chain there, so higher stages need no reset.
    static const struct {
        DWORD stage;
        D3DTEXTURESTAGESTATETYPE state;
        DWORD value;
    } STAGE_STATES[] = {
        {0, D3DTSS_COLOROP, D3DTOP_MODULATE},
        {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
        {0, D3DTSS_COLORARG2, D3DTA_DIFFUSE},
        {0, D3DTSS_ALPHAOP, D3DTOP_MODULATE},
        {0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
        {0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
        {0, D3DTSS_TEXCOORDINDEX, 0},
        {0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE},
        {1, D3DTSS_COLOROP, D3DTOP_DISABLE},
        {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
    };
    for (const auto& ts : STAGE_STATES) m_pd3dDevice->SetTextureStageState(ts.stage, ts.state, ts.value);

    m_pd3dDevice->SetTexture(0, nullptr);
    m_pd3dDevice->SetTexture(1, nullptr);
    // The tables above went straight to the device. Without this, a state changed by a default
    // would still be remembered with its old value, and setting that value again would be skipped.
    ClearCaches();

    // The filter the game chose stays: it is applied again, not switched on.
    const DWORD filter = m_BilinearFilter ? D3DTEXF_LINEAR : D3DTEXF_POINT;
    m_pd3dDevice->SetTextureStageState(0, D3DTSS_MAGFILTER, filter);
    m_pd3dDevice->SetTextureStageState(0, D3DTSS_MINFILTER, filter);

    // In Direct3D 8 a vertex format code passed here selects the fixed pipeline for that layout,
    // replacing a vertex shader left by earlier drawing.
    m_pd3dDevice->SetVertexShader(ScreenVertex::FVF);
}

// A narrower reset than SetDefaultRenderStates: render states, bound textures and filters stay as
// they are.
void Dx8Graphics::SetDefaultTextureStages()
{
    if (!m_pd3dDevice) {
        LOG_MSG(util::MSG_ERROR) << "Invalid device!";
        return;
    }
    m_pd3dDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    m_pd3dDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_pd3dDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    m_pd3dDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    m_pd3dDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    m_pd3dDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    m_pd3dDevice->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    // Set behind the cache: the cache no longer knows what the device holds.
    m_StageStateCache[0][ST_COLOR_OP] = STAGE_STATE_MARKER;
    m_StageStateCache[0][ST_COLOR_ARG1] = STAGE_STATE_MARKER;
    m_StageStateCache[0][ST_COLOR_ARG2] = STAGE_STATE_MARKER;
    m_StageStateCache[0][ST_ALPHA_OP] = STAGE_STATE_MARKER;
    m_StageStateCache[0][ST_ALPHA_ARG1] = STAGE_STATE_MARKER;
    // The cache must have at least two stages for this row to exist. Entries not written by this
    // method keep their remembered values.
    m_StageStateCache[1][ST_COLOR_OP] = STAGE_STATE_MARKER;
    m_StageStateCache[1][ST_ALPHA_OP] = STAGE_STATE_MARKER;
}
