/*
 * Turns Direct3D 8 style device state and draw calls into fixed-function OpenGL calls. The
 * device's state arrays stay the source of truth: change notices merely raise dirty flags, and the
 * next draw applies what is flagged. The order inside a draw matters, because applying render
 * states flags the stages again, and applying stages overwrites the modelview matrix, which flags
 * the transforms. Vertices are unpacked on the CPU into the renderer's own arrays before GL reads
 * them. Code elsewhere that changes GL state directly has to call InvalidateAll afterwards, or the
 * cached state here goes stale.
 */
#include <cstring>

#include "d3d8/internal.h"
#include "d3d8/debug_line.h"
#include "d3d8/testing.h"
#include "win32/crt.h"

namespace d3d8 {

namespace {

// D3DCMP_ALWAYS has no case of its own: it shares the default with unknown values, so an
// unrecognised comparison lets everything pass. Alpha, depth and stencil tests all go through this
// mapping.
GLenum CompareFunc(DWORD f)
{
    switch (f) {
    case D3DCMP_NEVER:
        return GL_NEVER;
    case D3DCMP_LESS:
        return GL_LESS;
    case D3DCMP_EQUAL:
        return GL_EQUAL;
    case D3DCMP_LESSEQUAL:
        return GL_LEQUAL;
    case D3DCMP_GREATER:
        return GL_GREATER;
    case D3DCMP_NOTEQUAL:
        return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL:
        return GL_GEQUAL;
    default:
        return GL_ALWAYS;
    }
}

// The BOTHSRCALPHA and BOTHINVSRCALPHA modes set source and destination together, so a mapping of
// one factor cannot express them. They fall to GL_ONE here and ApplyRenderStates then overrides
// both factors.
GLenum BlendFactor(DWORD b)
{
    switch (b) {
    case D3DBLEND_ZERO:
        return GL_ZERO;
    case D3DBLEND_ONE:
        return GL_ONE;
    case D3DBLEND_SRCCOLOR:
        return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
        return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
        return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
        return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
        return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
        return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT:
        return GL_SRC_ALPHA_SATURATE;
    default:
        return GL_ONE;
    }
}

// The SAT operations stop at the ends of the range and the plain ones wrap: at 255 in an 8-bit
// stencil, INCRSAT stays at 255 while INCR goes to 0. GL names them the other way round, with
// GL_INCR saturating and GL_INCR_WRAP wrapping.
GLenum StencilOp(DWORD op)
{
    switch (op) {
    case D3DSTENCILOP_ZERO:
        return GL_ZERO;
    case D3DSTENCILOP_REPLACE:
        return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT:
        return GL_INCR;
    case D3DSTENCILOP_DECRSAT:
        return GL_DECR;
    case D3DSTENCILOP_INVERT:
        return GL_INVERT;
    case D3DSTENCILOP_INCR:
        return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR:
        return GL_DECR_WRAP;
    default:
        return GL_KEEP;
    }
}

GLenum Address(DWORD a)
{
    switch (a) {
    case D3DTADDRESS_MIRROR:
        return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
        return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER:
        return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE:
        return GL_MIRROR_CLAMP_TO_EDGE;
    default:
        return GL_REPEAT;
    }
}

// Splits one stage argument into the two halves GL wants: which colour to read, and which of its
// channels to use, inverted or not.
void Source(DWORD arg, bool alpha, GLenum* source, GLenum* operand)
{
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE:
        *source = GL_PRIMARY_COLOR;
        break;
    case D3DTA_TEXTURE:
        *source = GL_TEXTURE;
        break;
    case D3DTA_TFACTOR:
        *source = GL_CONSTANT;
        break;
    // D3DTA_CURRENT lands here. On stage 0 GL_PREVIOUS yields the primary colour, which matches
    // the platform, where CURRENT on the first stage means the diffuse colour.
    default:
        *source = GL_PREVIOUS;
        break;
    }
    const bool complement = (arg & D3DTA_COMPLEMENT) != 0;
    // GL accepts only the alpha operands in the alpha group, so that group takes them whatever the
    // flags say. For colour, D3DTA_TEXTURE with D3DTA_COMPLEMENT becomes GL_TEXTURE with
    // GL_ONE_MINUS_SRC_COLOR; adding ALPHAREPLICATE turns the operand into GL_ONE_MINUS_SRC_ALPHA.
    if (alpha || (arg & D3DTA_ALPHAREPLICATE))
        *operand = complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    else
        *operand = complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
}

// One channel group (colour or alpha) of a stage onto texture-environment
// combine.
void Combine(bool alpha, DWORD op, DWORD arg1, DWORD arg2)
{
    const GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
    const GLenum src[3] = {GLenum(alpha ? GL_SRC0_ALPHA : GL_SRC0_RGB), GLenum(alpha ? GL_SRC1_ALPHA : GL_SRC1_RGB),
                           GLenum(alpha ? GL_SRC2_ALPHA : GL_SRC2_RGB)};
    const GLenum opnd[3] = {GLenum(alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB),
                            GLenum(alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB),
                            GLenum(alpha ? GL_OPERAND2_ALPHA : GL_OPERAND2_RGB)};
    // These defaults are plain D3DTOP_MODULATE, which therefore needs no case; operations without
    // a case are drawn as a modulate too.
    GLenum mode = GL_MODULATE;
    GLint scale = 1;
    DWORD args[3] = {arg1, arg2, D3DTA_CURRENT};
    // This value means that no third argument is in use. The interpolating operations replace it
    // with the argument whose alpha is the blend weight.
    DWORD third = 0xFFFFFFFF;
    switch (op) {
    case D3DTOP_DISABLE:  // alpha left alone while colour runs: pass it on
        mode = GL_REPLACE;
        args[0] = D3DTA_CURRENT;
        break;
    case D3DTOP_SELECTARG1:
        mode = GL_REPLACE;
        break;
    // GL_REPLACE reads source 0 and nothing else, so the second argument has to move into the
    // first slot.
    case D3DTOP_SELECTARG2:
        mode = GL_REPLACE;
        args[0] = arg2;
        break;
    // GL multiplies the combined result by this scale and then clamps it. With both arguments at
    // 0.5, MODULATE gives 0.25 and MODULATE2X gives 0.5.
    case D3DTOP_MODULATE2X:
        scale = 2;
        break;
    case D3DTOP_MODULATE4X:
        scale = 4;
        break;
    case D3DTOP_ADD:
        mode = GL_ADD;
        break;
    case D3DTOP_ADDSIGNED:
        mode = GL_ADD_SIGNED;
        break;
    case D3DTOP_ADDSIGNED2X:
        mode = GL_ADD_SIGNED;
        scale = 2;
        break;
    case D3DTOP_SUBTRACT:
        mode = GL_SUBTRACT;
        break;
    // GL_INTERPOLATE computes arg0 * arg2 + arg1 * (1 - arg2), the same order as the platform's
    // blend operations. With a weight of 0.25 the result is a quarter of the first argument and
    // three quarters of the second.
    case D3DTOP_BLENDDIFFUSEALPHA:
        mode = GL_INTERPOLATE;
        third = D3DTA_DIFFUSE;
        break;
    case D3DTOP_BLENDTEXTUREALPHA:
        mode = GL_INTERPOLATE;
        third = D3DTA_TEXTURE;
        break;
    case D3DTOP_BLENDFACTORALPHA:
        mode = GL_INTERPOLATE;
        third = D3DTA_TFACTOR;
        break;
    case D3DTOP_BLENDCURRENTALPHA:
        mode = GL_INTERPOLATE;
        third = D3DTA_CURRENT;
        break;
    // GL_DOT3_RGBA writes the dot product to alpha as well and makes GL ignore the alpha combiner,
    // so the alpha pass leaves its mode at the default.
    case D3DTOP_DOTPRODUCT3:
        if (!alpha) mode = GL_DOT3_RGBA;
        break;
    default:
        break;
    }
    gl.TexEnvi(GL_TEXTURE_ENV, combine, mode);
    for (int i = 0; i < 2; ++i) {
        GLenum s, o;
        Source(args[i], alpha, &s, &o);
        gl.TexEnvi(GL_TEXTURE_ENV, src[i], s);
        gl.TexEnvi(GL_TEXTURE_ENV, opnd[i], o);
    }
    // Source 2 is programmed for interpolation alone, since the other modes used here do not read
    // it. The weight is taken from alpha in the colour group too, hence the fixed true and
    // GL_SRC_ALPHA.
    if (third != 0xFFFFFFFF) {
        GLenum s, o;
        Source(third, true, &s, &o);
        gl.TexEnvi(GL_TEXTURE_ENV, src[2], s);
        gl.TexEnvi(GL_TEXTURE_ENV, opnd[2], GL_SRC_ALPHA);
    }
    // The scale is written even when it is 1, because the texture environment keeps the value of
    // the previous draw.
    gl.TexEnvi(GL_TEXTURE_ENV, alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE, scale);
}

// The platform stores matrices by rows for row vectors and GL by columns for column vectors. The
// sixteen floats then lie in memory in the same order, so no transpose is needed.
void LoadColumnMajor(const float* m) { gl.LoadMatrixf(m); }

}  // namespace

// The software rasteriser copies its whole fragment state (about 33 KB) into
// its scene for each draw that changes texture, on 64 KB blocks it takes from
// the heap and frees once the scene is drawn: tens of megabytes a frame when
// widgets and their texts take turns. Under glibc's default trim threshold
// those frees hand the top of the heap back to the system after every scene
// and the next scene faults the same pages in again, so a frame cost two to
// five times as much whenever its blocks happened to land at the heap's top.
// The process's heap policy keeps up to a scene's worth of freed memory, so
// every frame after the first draws from memory the process already holds.
Renderer::Renderer(IDirect3DDevice8* device) : m_pDevice(device) { crt::SetProcessHeapPolicy(); }

Renderer::~Renderer()
{
    if (m_White) gl.DeleteTextures(1, &m_White);
}

// Creates the 1x1 opaque white texture on first use and returns the same handle afterwards.
// Creation binds it on whichever unit is active.
unsigned Renderer::WhiteTexture()
{
    if (!m_White) {
        const uint32_t white = 0xFFFFFFFF;
        gl.GenTextures(1, &m_White);
        gl.BindTexture(GL_TEXTURE_2D, m_White);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        // The bind above displaced the active unit's texture, so the stages are flagged.
        // ApplyStages, which calls this while setting up a stage, binds again itself and clears
        // the flag at its end.
        m_StagesDirty = true;
    }
    return m_White;
}

// The new target is not bound here: Draw and Clear take it from the device. The framebuffer value
// set below matches no handle in practice, so the next draw binds afresh.
void Renderer::BindTarget(IDirect3DSurface8* target)
{
    m_CurrentFramebuffer = 0xFFFFFFFF;
    m_ViewportDirty = true;
    m_TransformsDirty = true;
    (void)target;
}

// Forgets everything assumed about the GL context, so the next draw sends all of its state again.
// The resource code calls this after binding framebuffers or drawing pixels on its own.
void Renderer::InvalidateAll()
{
    m_RenderStatesDirty = m_StagesDirty = m_TransformsDirty = m_ViewportDirty = true;
    m_LastPretransformed = -1;
    m_CurrentFramebuffer = 0xFFFFFFFF;
}

void Renderer::RenderStateChanged(D3DRENDERSTATETYPE) { m_RenderStatesDirty = true; }
void Renderer::StageChanged(DWORD) { m_StagesDirty = true; }
// Texture matrices are loaded by ApplyStages and the others by ApplyTransforms, so both have to
// run again.
void Renderer::TransformChanged()
{
    m_TransformsDirty = true;
    m_StagesDirty = true;
}
// The transforms depend on the viewport as well: its rectangle enters the matrix for
// pretransformed vertices, and MinZ and MaxZ set the depth range for the rest.
void Renderer::ViewportChanged()
{
    m_ViewportDirty = true;
    m_TransformsDirty = true;
}

// Sends the device's render states to GL in one pass, without comparing them to what GL holds.
// Draw has to run this before ApplyStages, because it flags the stages at its end.
void Renderer::ApplyRenderStates()
{
    const DWORD* rs = m_pDevice->m_RenderStates;
    if (rs[D3DRS_ALPHABLENDENABLE]) {
        gl.Enable(GL_BLEND);
        GLenum src = BlendFactor(rs[D3DRS_SRCBLEND]), dst = BlendFactor(rs[D3DRS_DESTBLEND]);
        // In these two modes the source setting decides both factors and the destination setting
        // is ignored.
        if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHSRCALPHA) {
            src = GL_SRC_ALPHA;
            dst = GL_ONE_MINUS_SRC_ALPHA;
        } else if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHINVSRCALPHA) {
            src = GL_ONE_MINUS_SRC_ALPHA;
            dst = GL_SRC_ALPHA;
        }
        gl.BlendFunc(src, dst);
        GLenum eq = GL_FUNC_ADD;
        switch (rs[D3DRS_BLENDOP]) {
        case D3DBLENDOP_SUBTRACT:
            eq = GL_FUNC_SUBTRACT;
            break;
        case D3DBLENDOP_REVSUBTRACT:
            eq = GL_FUNC_REVERSE_SUBTRACT;
            break;
        case D3DBLENDOP_MIN:
            eq = GL_MIN;
            break;
        case D3DBLENDOP_MAX:
            eq = GL_MAX;
            break;
        default:
            break;
        }
        gl.BlendEquation(eq);
    } else {
        gl.Disable(GL_BLEND);
    }
    if (rs[D3DRS_ALPHATESTENABLE]) {
        gl.Enable(GL_ALPHA_TEST);
        // The reference is an integer from 0 to 255 and GL wants 0 to 1, so 128 becomes about
        // 0.502.
        gl.AlphaFunc(CompareFunc(rs[D3DRS_ALPHAFUNC]), static_cast<float>(rs[D3DRS_ALPHAREF] & 0xFF) / 255.0f);
    } else {
        gl.Disable(GL_ALPHA_TEST);
    }
    switch (rs[D3DRS_CULLMODE]) {
    case D3DCULL_NONE:
        gl.Disable(GL_CULL_FACE);
        break;
    case D3DCULL_CW:
        // Our framebuffers hold the rows top first, so a triangle the
        // platform sees clockwise is counter-clockwise to GL.
        gl.Enable(GL_CULL_FACE);
        gl.FrontFace(GL_CCW);
        gl.CullFace(GL_FRONT);
        break;
    // D3DCULL_CCW ends up here. Front stays counter-clockwise as in the case above, and the
    // opposite face is culled.
    default:
        gl.Enable(GL_CULL_FACE);
        gl.FrontFace(GL_CCW);
        gl.CullFace(GL_BACK);
        break;
    }
    if (rs[D3DRS_ZENABLE]) {
        gl.Enable(GL_DEPTH_TEST);
        gl.DepthFunc(CompareFunc(rs[D3DRS_ZFUNC]));
    } else {
        gl.Disable(GL_DEPTH_TEST);
    }
    // GL writes no depth while the depth test is disabled, so this mask has an effect only when
    // ZENABLE is on.
    gl.DepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    if (rs[D3DRS_STENCILENABLE]) {
        gl.Enable(GL_STENCIL_TEST);
        gl.StencilFunc(CompareFunc(rs[D3DRS_STENCILFUNC]), static_cast<GLint>(rs[D3DRS_STENCILREF] & 0xFF),
                       rs[D3DRS_STENCILMASK]);
        gl.StencilOp(StencilOp(rs[D3DRS_STENCILFAIL]), StencilOp(rs[D3DRS_STENCILZFAIL]),
                     StencilOp(rs[D3DRS_STENCILPASS]));
    } else {
        gl.Disable(GL_STENCIL_TEST);
    }
    gl.StencilMask(rs[D3DRS_STENCILWRITEMASK]);
    const DWORD cw = rs[D3DRS_COLORWRITEENABLE];
    // The bits are red 1, green 2, blue 4 and alpha 8, so 7 writes colour and leaves the target's
    // alpha alone.
    gl.ColorMask((cw & 1) != 0, (cw & 2) != 0, (cw & 4) != 0, (cw & 8) != 0);
    gl.ShadeModel(rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH);
    const GLenum fill = rs[D3DRS_FILLMODE] == D3DFILL_POINT       ? GL_POINT
                        : rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                                                                  : GL_FILL;
    gl.PolygonMode(GL_FRONT_AND_BACK, fill);
    float pointSize;
    // The state holds the bits of a float inside a DWORD, so they are copied; a numeric conversion
    // would give a different value.
    std::memcpy(&pointSize, &rs[D3DRS_POINTSIZE], 4);
    // Zero, negative, huge and NaN sizes fail this test and become 1. GL raises an error for a
    // size that is not positive.
    gl.PointSize(pointSize > 0.0f && pointSize < 256.0f ? pointSize : 1.0f);
    m_StagesDirty = true;  // the texture factor lives in the stages
    m_RenderStatesDirty = false;
}

// Programs each texture unit in turn with its texture, filters, combiner, coordinate source and
// texture matrix. It loads the identity into the modelview matrix on the way, so ApplyTransforms
// has to follow before anything is drawn.
void Renderer::ApplyStages()
{
    // The factor is packed as ARGB and GL takes RGBA floats: 0x80FF0000 becomes {1, 0, 0, 0.502}.
    const DWORD tfactor = m_pDevice->m_RenderStates[D3DRS_TEXTUREFACTOR];
    const float factor[4] = {((tfactor >> 16) & 255) / 255.0f, ((tfactor >> 8) & 255) / 255.0f,
                             (tfactor & 255) / 255.0f, (tfactor >> 24) / 255.0f};
    static const float planes[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    bool on = true;
    for (DWORD s = 0; s < D3D_TEXTURESTAGE_COUNT; ++s) {
        const DWORD* ss = m_pDevice->m_StageStates[s];
        gl.ActiveTexture(GL_TEXTURE0 + s);
        // The first disabled colour operation ends the chain. Later stages stay off even when
        // their own states are set, and the flag is not raised again.
        if (on && ss[D3DTSS_COLOROP] == D3DTOP_DISABLE) on = false;
        if (!on || s >= 4) {
            gl.Disable(GL_TEXTURE_2D);
            gl.Disable(GL_TEXTURE_CUBE_MAP);
            gl.Disable(GL_TEXTURE_GEN_S);
            gl.Disable(GL_TEXTURE_GEN_T);
            gl.Disable(GL_TEXTURE_GEN_R);
            gl.Disable(GL_TEXTURE_GEN_Q);
            continue;
        }
        IDirect3DBaseTexture8* t = m_pDevice->m_Textures[s];
        const bool cube = t && t->IsCube();
        // With both targets enabled on a unit GL samples the cube map, so the target not in use
        // must be off.
        gl.Disable(cube ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP);
        const GLenum target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
        gl.Enable(target);
        if (t) {
            // Pending pixels go up while this stage's unit is active, because Upload binds the
            // texture to the active unit.
            t->Upload();
            gl.BindTexture(target, t->GLHandle());
            // The minification filter combines two platform settings. A linear MINFILTER with a
            // point MIPFILTER gives GL_LINEAR_MIPMAP_NEAREST; with MIPFILTER at none, mipmaps are
            // not used and plain GL_LINEAR remains.
            const DWORD mip = ss[D3DTSS_MIPFILTER];
            const bool linMin = ss[D3DTSS_MINFILTER] >= D3DTEXF_LINEAR;
            GLint minf = linMin ? GL_LINEAR : GL_NEAREST;
            if (mip == D3DTEXF_POINT) minf = linMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
            if (mip >= D3DTEXF_LINEAR) minf = linMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
            const GLint magf = ss[D3DTSS_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST;
            const GLint ws = Address(ss[D3DTSS_ADDRESSU]), wt = Address(ss[D3DTSS_ADDRESSV]);
            // GL keeps these parameters in the texture object, so the last value sent is
            // remembered with the texture and a call is made only when it changes.
            if (t->m_GLMin != minf) gl.TexParameteri(target, GL_TEXTURE_MIN_FILTER, t->m_GLMin = minf);
            if (t->m_GLMag != magf) gl.TexParameteri(target, GL_TEXTURE_MAG_FILTER, t->m_GLMag = magf);
            if (t->m_GLWrapS != ws) gl.TexParameteri(target, GL_TEXTURE_WRAP_S, t->m_GLWrapS = ws);
            if (t->m_GLWrapT != wt) gl.TexParameteri(target, GL_TEXTURE_WRAP_T, t->m_GLWrapT = wt);
        } else {
            // An unbound stage samples opaque white.
            gl.BindTexture(GL_TEXTURE_2D, WhiteTexture());
        }
        gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        gl.TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
        Combine(false, ss[D3DTSS_COLOROP], ss[D3DTSS_COLORARG1], ss[D3DTSS_COLORARG2]);
        Combine(true, ss[D3DTSS_ALPHAOP], ss[D3DTSS_ALPHAARG1], ss[D3DTSS_ALPHAARG2]);

        // Coordinates: a vertex set, or camera-space positions; then the
        // stage's texture transform.
        const DWORD tci = ss[D3DTSS_TEXCOORDINDEX];
        const bool camera = (tci & 0xFFFF0000) == D3DTSS_TCI_CAMERASPACEPOSITION;
        // GL multiplies an eye plane by the inverse of the modelview matrix current at the moment
        // it is set. With the identity loaded, the unit planes pass the eye-space x, y, z and w
        // through unchanged.
        gl.MatrixMode(GL_MODELVIEW);
        gl.LoadIdentity();
        const GLenum coords[4] = {GL_S, GL_T, GL_R, GL_Q};
        const GLenum gens[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
        for (int c = 0; c < 4; ++c) {
            if (camera) {
                gl.TexGeni(coords[c], GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
                gl.TexGenfv(coords[c], GL_EYE_PLANE, planes[c]);
                gl.Enable(gens[c]);
            } else {
                gl.Disable(gens[c]);
            }
        }
        gl.MatrixMode(GL_TEXTURE);
        // The low byte holds the number of transformed coordinates; zero means the transform is
        // disabled and the identity is used.
        if (ss[D3DTSS_TEXTURETRANSFORMFLAGS] & 0xFF) {
            D3DMATRIX m = m_pDevice->m_TextureMatrix[s];
            if (!camera) {
                // Two-component coordinates take the platform's third row
                // as their translation; GL's takes the fourth.
                for (int c = 0; c < 4; ++c) std::swap(m.m[2][c], m.m[3][c]);
            }
            LoadColumnMajor(&m._11);
        } else {
            gl.LoadIdentity();
        }
        gl.MatrixMode(GL_MODELVIEW);
    }
    gl.ActiveTexture(GL_TEXTURE0);
    m_StagesDirty = false;
    m_TransformsDirty = true;  // the modelview matrix was used for the planes
    m_LastPretransformed = -1;
}

void Renderer::ApplyViewport()
{
    const D3DVIEWPORT8& v = m_pDevice->m_Viewport;
    // Y is passed without a flip because row 0 of the framebuffer is the top row.
    gl.Viewport(v.X, v.Y, v.Width, v.Height);
    // GL's viewport scales coordinates but does not stop wide points and lines from spilling over
    // its edge. The scissor box keeps them inside.
    gl.Enable(GL_SCISSOR_TEST);
    gl.Scissor(v.X, v.Y, v.Width, v.Height);
    m_ViewportDirty = false;
}

// Loads projection, modelview and depth range for one of two vertex kinds: positions already in
// screen pixels, or positions that still need world, view and projection. The kind is remembered
// so Draw can tell when it changes.
void Renderer::ApplyTransforms(bool pretransformed)
{
    const D3DVIEWPORT8& v = m_pDevice->m_Viewport;
    if (pretransformed) {
        // Screen pixels to the viewport; the platform's pixel centres sit on
        // whole numbers, GL's half a pixel further.
        const float w = static_cast<float>(v.Width), h = static_cast<float>(v.Height);
        // The array is in column order, with the translation in the last four values. For a
        // viewport 640 wide at X 0, pixel 0 maps to 1/640 - 1, the centre of the first column.
        // Depth 0 to 1 becomes -1 to 1.
        const float m[16] = {2.0f / w,
                             0,
                             0,
                             0,
                             0,
                             2.0f / h,
                             0,
                             0,
                             0,
                             0,
                             2.0f,
                             0,
                             2.0f * (0.5f - v.X) / w - 1.0f,
                             2.0f * (0.5f - v.Y) / h - 1.0f,
                             -1.0f,
                             1.0f};
        gl.MatrixMode(GL_PROJECTION);
        gl.LoadMatrixf(m);
        gl.MatrixMode(GL_MODELVIEW);
        gl.LoadIdentity();
        // Screen-space vertices carry final depth values, so the viewport's MinZ and MaxZ are not
        // applied to them.
        gl.DepthRange(0.0, 1.0);
    } else {
        // Depth from 0..w to GL's -w..w, and y downwards as our rows run.
        const float c[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 2, 0, 0, 0, -1, 1};
        gl.MatrixMode(GL_PROJECTION);
        gl.LoadMatrixf(c);
        // GL applies the matrix multiplied last first, so the projection acts before the
        // correction. A clip-space z of 0.25 with w 1 becomes 2 * 0.25 - 1 = -0.5.
        gl.MultMatrixf(&m_pDevice->m_Projection._11);
        gl.MatrixMode(GL_MODELVIEW);
        gl.LoadMatrixf(&m_pDevice->m_View._11);
        // For the same reason the view is loaded first and the world multiplied after it: vertices
        // go through world, then view.
        gl.MultMatrixf(&m_pDevice->m_World._11);
        gl.DepthRange(v.MinZ, v.MaxZ);
    }
    m_LastPretransformed = pretransformed ? 1 : 0;
    m_TransformsDirty = false;
}

// Brings GL up to date with the device, unpacks the vertices and issues the draw. Vertex and index
// counts, not primitiveCount, decide how much is drawn, so the caller must pass counts that fit
// the primitive type. Returns false without drawing when there is no render target or an index is
// out of range.
bool Renderer::Draw(D3DPRIMITIVETYPE type, UINT primitiveCount, const uint8_t* vertices, UINT vertexCount, UINT stride,
                    const void* indices, bool index32, UINT indexCount, INT baseVertex)
{
    IDirect3DSurface8* target = m_pDevice->m_pRenderTarget;
    if (!target) return false;
    // This may create the framebuffer and invalidate the renderer, so it has to come before the
    // cached handle and the dirty flags are looked at.
    const unsigned fbo = target->RenderTargetHandle();
    if (fbo != m_CurrentFramebuffer) {
        gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
        m_CurrentFramebuffer = fbo;
    }
    // The vertex shader value is read as a set of vertex format flags, which gives the layout of
    // each vertex.
    const DWORD fvf = m_pDevice->m_VertexShader;
    const bool pretransformed = (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
    if (m_RenderStatesDirty) ApplyRenderStates();
    // A texture written since it was bound goes up before this draw.
    for (DWORD s = 0; s < 4 && !m_StagesDirty; ++s) {
        IDirect3DBaseTexture8* t = m_pDevice->m_Textures[s];
        if (t && t->NeedsUpload()) m_StagesDirty = true;
    }
    if (m_StagesDirty) ApplyStages();
    if (m_ViewportDirty) ApplyViewport();
    // After an invalidation m_LastPretransformed is -1, which equals neither kind and forces a
    // reload.
    if (m_TransformsDirty || m_LastPretransformed != (pretransformed ? 1 : 0)) ApplyTransforms(pretransformed);

    // Unpack the vertices into the arrays GL reads.
    UINT offset = pretransformed ? 16 : 12;
    if (fvf & D3DFVF_NORMAL) offset += 12;
    if (fvf & D3DFVF_PSIZE) offset += 4;
    const int colorOffset = (fvf & D3DFVF_DIFFUSE) ? static_cast<int>(offset) : -1;
    if (fvf & D3DFVF_DIFFUSE) offset += 4;
    if (fvf & D3DFVF_SPECULAR) offset += 4;
    const UINT texSets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // Resizing may move the storage, which is why the array pointers are handed to GL again on
    // each draw.
    m_Positions.resize(vertexCount * 4);
    m_Colors.resize(vertexCount);
    for (int t = 0; t < 2; ++t) m_Tex[t].resize(vertexCount * 2);
    float* pos = m_Positions.data();
    for (UINT i = 0; i < vertexCount; ++i) {
        const uint8_t* v = vertices + static_cast<size_t>(i) * stride;
        float p[4];
        std::memcpy(p, v, pretransformed ? 16 : 12);
        if (pretransformed) {
            // The fourth value is 1/w. Multiplying by w lets GL's divide restore the screen
            // position while textures stay perspective-correct: x 100 with 1/w 0.5 becomes 200
            // with w 2, and 200 / 2 is 100. A zero is replaced by w 1 to avoid dividing by it.
            const float w = (p[3] != 0.0f) ? 1.0f / p[3] : 1.0f;
            pos[0] = p[0] * w;
            pos[1] = p[1] * w;
            pos[2] = p[2] * w;
            pos[3] = w;
        } else {
            pos[0] = p[0];
            pos[1] = p[1];
            pos[2] = p[2];
            pos[3] = 1.0f;
        }
        pos += 4;
        if (colorOffset >= 0)
            std::memcpy(&m_Colors[i], v + colorOffset, 4);
        else
            m_Colors[i] = 0xFFFFFFFF;
        for (UINT t = 0; t < 2; ++t) {
            if (t < texSets) {
                std::memcpy(&m_Tex[t][i * 2], v + offset + t * 8, 8);
            } else {
                m_Tex[t][i * 2] = m_Tex[t][i * 2 + 1] = 0.0f;
            }
        }
    }
    gl.EnableClientState(GL_VERTEX_ARRAY);
    gl.VertexPointer(4, GL_FLOAT, 0, m_Positions.data());
    gl.EnableClientState(GL_COLOR_ARRAY);
    // A colour word is ARGB, which lies in memory as B, G, R, A on a little-endian machine;
    // GL_BGRA matches that order.
    gl.ColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, 0, m_Colors.data());
    for (DWORD s = 0; s < 4; ++s) {
        gl.ClientActiveTexture(GL_TEXTURE0 + s);
        // The low 16 bits select the coordinate set and the high bits hold the generation mode.
        // Two sets are unpacked, so a higher number uses set 0.
        const DWORD set = m_pDevice->m_StageStates[s][D3DTSS_TEXCOORDINDEX] & 0xFFFF;
        gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
        gl.TexCoordPointer(2, GL_FLOAT, 0, m_Tex[set < 2 ? set : 0].data());
    }
    gl.ClientActiveTexture(GL_TEXTURE0);

    GLenum mode;
    switch (type) {
    case D3DPT_POINTLIST:
        mode = GL_POINTS;
        break;
    case D3DPT_LINELIST:
        mode = GL_LINES;
        break;
    case D3DPT_LINESTRIP:
        mode = GL_LINE_STRIP;
        break;
    case D3DPT_TRIANGLESTRIP:
        mode = GL_TRIANGLE_STRIP;
        break;
    case D3DPT_TRIANGLEFAN:
        mode = GL_TRIANGLE_FAN;
        break;
    default:
        mode = GL_TRIANGLES;
        break;
    }
    (void)primitiveCount;
    // Lines cover their last pixel while LASTPIXEL is on, as the platform
    // draws them; GL leaves it out.
    std::vector<uint32_t>& ends = m_LineEnds;
    ends.clear();
    if ((mode == GL_LINES || mode == GL_LINE_STRIP) && m_pDevice->m_RenderStates[D3DRS_LASTPIXEL]) {
        const UINT count = indices ? indexCount : vertexCount;
        if (mode == GL_LINES) {
            // Each pair's second vertex is a line end: six vertices give 1, 3 and 5. A strip has a
            // single open end, its last vertex, since inner joints are covered by the next
            // segment.
            for (UINT i = 1; i < count; i += 2) ends.push_back(i);
        } else if (count >= 2) {
            ends.push_back(count - 1);
        }
    }
    if (indices) {
        m_Indices.resize(indexCount);
        for (UINT i = 0; i < indexCount; ++i) {
            // The sum is made in 64 bits because baseVertex may be negative: index 3 with base -5
            // gives -2 and is refused instead of wrapping to a huge number. The test keeps GL from
            // reading outside the unpacked arrays.
            const int64_t idx = static_cast<int64_t>(index32 ? static_cast<const uint32_t*>(indices)[i]
                                                             : static_cast<const uint16_t*>(indices)[i]) +
                                baseVertex;
            if (idx < 0 || idx >= static_cast<int64_t>(vertexCount)) {
                ::d3d8::DebugLine(::d3d8::DEBUG_ERROR) << "Index " << static_cast<int32_t>(idx) << " outside the " << vertexCount
                                         << " vertices of a draw";
                return false;
            }
            m_Indices[i] = static_cast<uint32_t>(idx);
        }
        gl.DrawElements(mode, indexCount, GL_UNSIGNED_INT, m_Indices.data());
        // Up to here the ends are places in the index list. They become vertex numbers, which the
        // point draw below needs; without indices the two are the same.
        for (uint32_t& e : ends) e = m_Indices[e];
    } else {
        gl.DrawArrays(mode, 0, vertexCount);
    }
    if (!ends.empty()) {
        gl.PointSize(1.0f);
        gl.DrawElements(GL_POINTS, static_cast<GLsizei>(ends.size()), GL_UNSIGNED_INT, ends.data());
        m_RenderStatesDirty = true;  // the point size
    }
    return true;
}

// Clears the device's current target within the viewport, either whole or in the given rectangles.
// GL's clear obeys write masks and the scissor box, so both are set here first and the masks are
// left for the next draw to restore.
void Renderer::Clear(DWORD flags, D3DCOLOR color, float z, DWORD stencil, const D3DRECT* rects, DWORD count)
{
    IDirect3DSurface8* target = m_pDevice->m_pRenderTarget;
    if (!target) return;
    const unsigned fbo = target->RenderTargetHandle();
    gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
    m_CurrentFramebuffer = fbo;
    GLbitfield bits = 0;
    if (flags & D3DCLEAR_TARGET) {
        bits |= GL_COLOR_BUFFER_BIT;
        // The program may have masked some channels for drawing, but a clear has to reach all of
        // them.
        gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl.ClearColor(((color >> 16) & 255) / 255.0f, ((color >> 8) & 255) / 255.0f, (color & 255) / 255.0f,
                      (color >> 24) / 255.0f);
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        bits |= GL_DEPTH_BUFFER_BIT;
        gl.DepthMask(GL_TRUE);
        gl.ClearDepth(z);
    }
    if (flags & D3DCLEAR_STENCIL) {
        bits |= GL_STENCIL_BUFFER_BIT;
        gl.StencilMask(0xFF);
        gl.ClearStencil(static_cast<GLint>(stencil & 0xFF));
    }
    if (!bits) return;
    const D3DVIEWPORT8& v = m_pDevice->m_Viewport;
    gl.Enable(GL_SCISSOR_TEST);
    if (count == 0) {
        gl.Scissor(v.X, v.Y, v.Width, v.Height);
        gl.Clear(bits);
    } else {
        for (DWORD i = 0; i < count; ++i) {
            // Rectangles are cut to the viewport, with right and bottom edges exclusive. In a
            // viewport 100 wide at X 0, a span from 80 to 150 clears 20 columns; one that starts
            // at 120 is skipped.
            LONG x1 = std::max<LONG>(rects[i].x1, v.X), y1 = std::max<LONG>(rects[i].y1, v.Y);
            LONG x2 = std::min<LONG>(rects[i].x2, v.X + v.Width), y2 = std::min<LONG>(rects[i].y2, v.Y + v.Height);
            if (x2 <= x1 || y2 <= y1) continue;
            gl.Scissor(x1, y1, x2 - x1, y2 - y1);
            gl.Clear(bits);
        }
    }
    // The scissor box goes back to the viewport, so the viewport need not be flagged. The write
    // masks were changed above, hence the render-state flag.
    gl.Scissor(v.X, v.Y, v.Width, v.Height);
    m_RenderStatesDirty = true;
}

}  // namespace d3d8
