/*
 * Gives the Direct3D 8 layer one process-wide OpenGL function table and the calls that bring its
 * context up. A single macro list names the entry points; one expansion declares the table's
 * pointers and another, in the loader, fills them, so the two cannot drift apart. EnsureContext
 * has to succeed before anything is called through gl, because the pointers start out null. The
 * first successful call settles which window, if any, the context belongs to: later calls return
 * true without looking at their argument. ContextWindow, SwapWindow and HasS3TC then report or act
 * on that outcome.
 */
#pragma once
// The OpenGL context our devices draw with, and the entry points we call,
// loaded through OSMesa or SDL so that either library can provide them.
#define GL_GLEXT_PROTOTYPES 0
#include <GL/gl.h>
#include <GL/glext.h>

#include "d3d8/d3d8types.h"

// Declared at global scope, ahead of the namespace, so that the pointers below name SDL's own
// struct; declared inside d3d8 it would be a separate type. Only pointers to it are used here,
// which spares includers the SDL headers.
struct SDL_Window;

namespace d3d8 {

// Each row gives a return type, a name without its gl prefix and a parenthesised parameter list;
// the parentheses keep the list one macro argument despite its commas. The loader puts the prefix
// back, so the Clear row is looked up as "glClear" and stored in gl.Clear. Adding a row makes that
// function a requirement: one failed lookup gives up a window context for OSMesa, and if OSMesa
// lacks it too, EnsureContext fails from then on. The types must match the real GL signature,
// because the loader casts the pointer unchecked.
#define TARVIK_GL_FUNCTIONS(X)                                                                             \
    X(const GLubyte*, GetString, (GLenum))                                                                 \
    X(GLenum, GetError, (void))                                                                            \
    X(void, Enable, (GLenum))                                                                              \
    X(void, Disable, (GLenum))                                                                             \
    X(void, BlendFunc, (GLenum, GLenum))                                                                   \
    X(void, BlendEquation, (GLenum))                                                                       \
    X(void, AlphaFunc, (GLenum, GLclampf))                                                                 \
    X(void, CullFace, (GLenum))                                                                            \
    X(void, FrontFace, (GLenum))                                                                           \
    X(void, DepthFunc, (GLenum))                                                                           \
    X(void, DepthMask, (GLboolean))                                                                        \
    X(void, DepthRange, (GLclampd, GLclampd))                                                              \
    X(void, StencilFunc, (GLenum, GLint, GLuint))                                                          \
    X(void, StencilOp, (GLenum, GLenum, GLenum))                                                           \
    X(void, StencilMask, (GLuint))                                                                         \
    X(void, ColorMask, (GLboolean, GLboolean, GLboolean, GLboolean))                                       \
    X(void, Viewport, (GLint, GLint, GLsizei, GLsizei))                                                    \
    X(void, Scissor, (GLint, GLint, GLsizei, GLsizei))                                                     \
    X(void, Clear, (GLbitfield))                                                                           \
    X(void, ClearColor, (GLclampf, GLclampf, GLclampf, GLclampf))                                          \
    X(void, ClearDepth, (GLclampd))                                                                        \
    X(void, ClearStencil, (GLint))                                                                         \
    X(void, MatrixMode, (GLenum))                                                                          \
    X(void, LoadMatrixf, (const GLfloat*))                                                                 \
    X(void, MultMatrixf, (const GLfloat*))                                                                 \
    X(void, LoadIdentity, (void))                                                                          \
    X(void, ActiveTexture, (GLenum))                                                                       \
    X(void, ClientActiveTexture, (GLenum))                                                                 \
    X(void, TexEnvi, (GLenum, GLenum, GLint))                                                              \
    X(void, TexEnvfv, (GLenum, GLenum, const GLfloat*))                                                    \
    X(void, TexGeni, (GLenum, GLenum, GLint))                                                              \
    X(void, TexGenfv, (GLenum, GLenum, const GLfloat*))                                                    \
    X(void, GenTextures, (GLsizei, GLuint*))                                                               \
    X(void, DeleteTextures, (GLsizei, const GLuint*))                                                      \
    X(void, BindTexture, (GLenum, GLuint))                                                                 \
    X(void, TexImage2D, (GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*))      \
    X(void, TexSubImage2D, (GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*))   \
    X(void, CompressedTexImage2D, (GLenum, GLint, GLenum, GLsizei, GLsizei, GLint, GLsizei, const void*))  \
    X(void, TexParameteri, (GLenum, GLenum, GLint))                                                        \
    X(void, PixelStorei, (GLenum, GLint))                                                                  \
    X(void, ReadPixels, (GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*))                           \
    X(void, DrawPixels, (GLsizei, GLsizei, GLenum, GLenum, const void*))                                   \
    X(void, WindowPos2i, (GLint, GLint))                                                                   \
    X(void, GetTexImage, (GLenum, GLint, GLenum, GLenum, void*))                                           \
    X(void, EnableClientState, (GLenum))                                                                   \
    X(void, DisableClientState, (GLenum))                                                                  \
    X(void, VertexPointer, (GLint, GLenum, GLsizei, const void*))                                          \
    X(void, ColorPointer, (GLint, GLenum, GLsizei, const void*))                                           \
    X(void, TexCoordPointer, (GLint, GLenum, GLsizei, const void*))                                        \
    X(void, DrawArrays, (GLenum, GLint, GLsizei))                                                          \
    X(void, DrawElements, (GLenum, GLsizei, GLenum, const void*))                                          \
    X(void, GenFramebuffers, (GLsizei, GLuint*))                                                           \
    X(void, DeleteFramebuffers, (GLsizei, const GLuint*))                                                  \
    X(void, BindFramebuffer, (GLenum, GLuint))                                                             \
    X(void, FramebufferTexture2D, (GLenum, GLenum, GLenum, GLuint, GLint))                                 \
    X(void, FramebufferRenderbuffer, (GLenum, GLenum, GLenum, GLuint))                                     \
    X(GLenum, CheckFramebufferStatus, (GLenum))                                                            \
    X(void, GenRenderbuffers, (GLsizei, GLuint*))                                                          \
    X(void, DeleteRenderbuffers, (GLsizei, const GLuint*))                                                 \
    X(void, BindRenderbuffer, (GLenum, GLuint))                                                            \
    X(void, RenderbufferStorage, (GLenum, GLenum, GLsizei, GLsizei))                                       \
    X(void, BlitFramebuffer, (GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum)) \
    X(void, ShadeModel, (GLenum))                                                                          \
    X(void, PolygonMode, (GLenum, GLenum))                                                                 \
    X(void, PointSize, (GLfloat))                                                                          \
    X(void, LineWidth, (GLfloat))                                                                          \
    X(void, Finish, (void))                                                                                \
    X(void, Flush, (void))                                                                                 \
    X(void, Hint, (GLenum, GLenum))

// Plain function pointers, one per row of the list, called as gl.Clear(mask). LoadAll assigns
// every member on each run, so when a window context is dropped for lacking a function, the OSMesa
// run replaces everything the SDL run had stored and the two libraries' pointers never mix.
struct GLApi {
// The GetError row becomes "GLenum(APIENTRY* GetError) (void) = nullptr;". APIENTRY carries the
// platform's calling convention for GL and has to agree with the cast in the loader, or calls
// would pass their arguments the wrong way.
#define TARVIK_GL_MEMBER(ret, name, args) ret(APIENTRY* name) args = nullptr;
    // Takes no separators, since each expanded member ends in its own semicolon.
    TARVIK_GL_FUNCTIONS(TARVIK_GL_MEMBER)
#undef TARVIK_GL_MEMBER
};

// The one entry-point table, valid once a context exists.
extern GLApi gl;

// Makes (once) and selects the process's GL context: an SDL window's when a
// window is given and a display exists, otherwise an OSMesa context.
// Returns false with a log line when no context can be made.
bool EnsureContext(SDL_Window* window);
// The SDL window the context shows in, or null when headless.
SDL_Window* ContextWindow();
// Presents the context's window, and does nothing when headless, so callers need no check of their
// own.
void SwapWindow();
// Reads a flag that EnsureContext sets once, by searching the GL_EXTENSIONS string for
// GL_EXT_texture_compression_s3tc. Before a context exists the answer is false, the same as for a
// driver without the extension, so ask only after EnsureContext has succeeded.
bool HasS3TC();

}  // namespace d3d8
