/*
 * Keeps large pictures as GL textures, each attached to a framebuffer, and blits opaque parts of
 * them straight into the window's back buffer. Adding a picture reorders its bytes, notes which
 * blocks are fully opaque and uploads it. A quad to be copied is first proved to be a plain
 * one-to-one showing of the picture, then its box is turned into picture coordinates and handed to
 * the plain copy, which checks bounds and opacity. Refusals return false so that the caller can
 * draw instead. The GL context is shared with SDL's renderer, so SDL's queue is flushed before GL
 * state changes, and that state is restored afterwards.
 */
#include "engine/render/GlPictureCopy.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace engine {

// The few entry points used, taken from the driver (the program does not link a GL library).
struct GlPictureCopy::Gl {
  void(APIENTRY* GetIntegerv)(GLenum, GLint*);
  GLboolean(APIENTRY* IsEnabled)(GLenum);
  void(APIENTRY* Enable)(GLenum);
  void(APIENTRY* Disable)(GLenum);
  void(APIENTRY* PixelStorei)(GLenum, GLint);
  void(APIENTRY* GenTextures)(GLsizei, GLuint*);
  void(APIENTRY* DeleteTextures)(GLsizei, const GLuint*);
  void(APIENTRY* BindTexture)(GLenum, GLuint);
  void(APIENTRY* TexParameteri)(GLenum, GLenum, GLint);
  void(APIENTRY* TexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
  PFNGLGENFRAMEBUFFERSPROC GenFramebuffers;
  PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers;
  PFNGLBINDFRAMEBUFFERPROC BindFramebuffer;
  PFNGLFRAMEBUFFERTEXTURE2DPROC FramebufferTexture2D;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus;
  PFNGLBLITFRAMEBUFFERPROC BlitFramebuffer;

  // Fills the table by name and stops at the first entry point the driver lacks. The remaining
  // pointers are then unset, so the table may be used only after this returned true; Create drops
  // it otherwise.
  bool Load() {
    const std::pair<const char*, void*> procs[] = {
        {"glGetIntegerv", &GetIntegerv}, {"glIsEnabled", &IsEnabled}, {"glEnable", &Enable},
        {"glDisable", &Disable}, {"glPixelStorei", &PixelStorei}, {"glGenTextures", &GenTextures},
        {"glDeleteTextures", &DeleteTextures}, {"glBindTexture", &BindTexture}, {"glTexParameteri", &TexParameteri},
        {"glTexImage2D", &TexImage2D}, {"glGenFramebuffers", &GenFramebuffers},
        {"glDeleteFramebuffers", &DeleteFramebuffers}, {"glBindFramebuffer", &BindFramebuffer},
        {"glFramebufferTexture2D", &FramebufferTexture2D}, {"glCheckFramebufferStatus", &CheckFramebufferStatus},
        {"glBlitFramebuffer", &BlitFramebuffer}};
    for (const auto& [name, slot] : procs) {
      void* fn = SDL_GL_GetProcAddress(name);
      if (!fn) return false;
      std::memcpy(slot, &fn, sizeof fn);  // every slot is a function pointer
    }
    return true;
  }
};

// The checks run in this order because the later ones need the earlier: the extension query and
// the entry point lookups need a current context. The name must match exactly, so SDL's
// "opengles2" renderer is turned down as well.
std::unique_ptr<GlPictureCopy> GlPictureCopy::Create(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0 || std::strcmp(info.name, "opengl") != 0) return nullptr;
  if (!SDL_GL_GetCurrentContext() || !SDL_GL_ExtensionSupported("GL_ARB_framebuffer_object")) return nullptr;
  auto gl = std::make_unique<Gl>();
  if (!gl->Load()) return nullptr;
  return std::unique_ptr<GlPictureCopy>(new GlPictureCopy(renderer, std::move(gl)));
}

GlPictureCopy::GlPictureCopy(SDL_Renderer* renderer, std::unique_ptr<Gl> gl)
    : renderer_(renderer), gl_(std::move(gl)) {}

GlPictureCopy::~GlPictureCopy() {
  for (Picture& p : pictures_) Release(p);
}

// Names of 0 are skipped and both are zeroed after deletion, so a half-built picture can be
// released, and releasing one twice is harmless.
void GlPictureCopy::Release(Picture& p) {
  if (!SDL_GL_GetCurrentContext()) return;  // gone with its context
  if (p.framebuffer) gl_->DeleteFramebuffers(1, &p.framebuffer);
  if (p.texture) gl_->DeleteTextures(1, &p.texture);
  p.framebuffer = p.texture = 0;
}

const GlPictureCopy::Picture* GlPictureCopy::Find(TextureId id) const {
  for (const Picture& p : pictures_)
    if (p.id == id) return &p;
  return nullptr;
}

void GlPictureCopy::Add(TextureId id, int width, int height, const uint8_t* rgba) {
  // Dropping the old copy before the size check means an id never keeps stale pixels, even when
  // its new picture is refused.
  Remove(id);
  // The product is taken in 64 bits so that it can't overflow int. The limit is 262144 pixels: 512
  // x 512 is kept, 512 x 511 is not.
  if (id == kNoTexture || !rgba || width <= 0 || height <= 0 || int64_t{width} * height < kMinPixels) return;
  if (!SDL_GL_GetCurrentContext()) return;
  Picture p;
  p.id = id;
  p.width = width;
  p.height = height;
  // Rounded up so that a partial block at the edge gets an entry: a width of 1001 gives 1008 / 8 =
  // 126 blocks, the last one a single pixel wide.
  p.blocksX = (width + kBlock - 1) / kBlock;
  const int blocksY = (height + kBlock - 1) / kBlock;
  p.opaque.assign(static_cast<size_t>(p.blocksX) * blocksY, 1);
  // Top row first and in the window's byte order: a window's rows lie top first in the
  // driver's memory, a texture's as given, so the copy below is a copy of memory.
  rows_.resize(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = rgba + static_cast<size_t>(y) * width * 4;
    uint8_t* out = rows_.data() + static_cast<size_t>(y) * width * 4;
    uint8_t* opaqueRow = p.opaque.data() + static_cast<size_t>(y / kBlock) * p.blocksX;
    for (int x = 0; x < width; ++x, in += 4, out += 4) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
      out[3] = in[3];
      // Blocks start out opaque, and one pixel with alpha below 255 clears its block for good.
      if (in[3] != 255) opaqueRow[x / kBlock] = 0;
    }
  }
  // Draws SDL has queued must run under the bindings it expects, so they go out before any of
  // these change.
  SDL_RenderFlush(renderer_);
  // SDL's renderer keeps its own record of what is bound: everything changed is put back.
  GLint texture2d = 0, readFramebuffer = 0, rowLength = 0, alignment = 4;
  gl_->GetIntegerv(GL_TEXTURE_BINDING_2D, &texture2d);
  gl_->GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
  gl_->GetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
  gl_->GetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  gl_->GenTextures(1, &p.texture);
  gl_->BindTexture(GL_TEXTURE_2D, p.texture);
  // GL's default minifying filter expects mipmaps; with only level 0 uploaded the texture would
  // count as incomplete.
  gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // A row length of 0 means rows are packed at the picture's own width, as rows_ is; a value left
  // by other code would skew the upload.
  gl_->PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  gl_->PixelStorei(GL_UNPACK_ALIGNMENT, 4);
  gl_->TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, rows_.data());
  gl_->GenFramebuffers(1, &p.framebuffer);
  gl_->BindFramebuffer(GL_READ_FRAMEBUFFER, p.framebuffer);
  gl_->FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, p.texture, 0);
  // The status is read while the new framebuffer is still bound, but acted on only after the state
  // is restored, so the failure path leaves SDL's bindings intact too.
  const bool complete = gl_->CheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  gl_->BindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
  gl_->BindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture2d));
  gl_->PixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
  gl_->PixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  rows_.clear();
  rows_.shrink_to_fit();  // megabytes, and pictures this large are rare
  if (!complete) {
    Release(p);
    return;
  }
  pictures_.push_back(std::move(p));
}

void GlPictureCopy::Remove(TextureId id) {
  auto it = std::find_if(pictures_.begin(), pictures_.end(), [id](const Picture& p) { return p.id == id; });
  if (it == pictures_.end()) return;
  SDL_RenderFlush(renderer_);  // a queued draw may still read it
  Release(*it);
  pictures_.erase(it);
}

// Tests whole blocks, so the answer errs towards false: a translucent pixel just outside the box
// but in a touched block refuses it. The last pixel is inclusive: x = 5 with width 4 covers pixels
// 5 to 8, hence blocks 0 and 1. The box must be non-empty and inside the picture, which Copy
// checks first.
bool GlPictureCopy::Opaque(const Picture& p, int x, int y, int width, int height) const {
  const int bx0 = x / kBlock, bx1 = (x + width - 1) / kBlock;
  const int by0 = y / kBlock, by1 = (y + height - 1) / kBlock;
  for (int by = by0; by <= by1; ++by)
    for (int bx = bx0; bx <= bx1; ++bx)
      if (!p.opaque[static_cast<size_t>(by) * p.blocksX + bx]) return false;
  return true;
}

bool GlPictureCopy::Copy(TextureId id, int srcX, int srcY, int width, int height, int dstX, int dstY,
                         int outputHeight) {
  const Picture* p = Find(id);
  if (!p || width <= 0 || height <= 0 || srcX < 0 || srcY < 0 || srcX + width > p->width ||
      srcY + height > p->height || dstX < 0 || dstY < 0 || dstY + height > outputHeight)
    return false;
  if (!Opaque(*p, srcX, srcY, width, height) || !SDL_GL_GetCurrentContext()) return false;
  SDL_RenderFlush(renderer_);  // what was queued before lies under the copy
  GLint drawFramebuffer = -1;
  gl_->GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
  // Framebuffer 0 is the window's own. The query has to follow the flush, since queued commands
  // may switch the target; the starting -1 also refuses if the query writes nothing.
  if (drawFramebuffer != 0) return false;  // drawing into a texture, not the window
  GLint readFramebuffer = 0;
  gl_->GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
  const bool scissor = gl_->IsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
  // The scissor test clips blits as well, so a clip rectangle left by SDL would cut the copy.
  if (scissor) gl_->Disable(GL_SCISSOR_TEST);
  gl_->BindFramebuffer(GL_READ_FRAMEBUFFER, p->framebuffer);
  // GL counts rows from the bottom: the texture's first row is the picture's top one.
  const int dy = outputHeight - dstY;
  // The destination's y runs downwards to flip the rows: with an output height of 600, dstY 100
  // and height 50, it goes from 500 to 450, which puts the picture's top row uppermost.
  gl_->BlitFramebuffer(srcX, srcY, srcX + width, srcY + height, dstX, dy, dstX + width, dy - height, GL_COLOR_BUFFER_BIT,
                       GL_NEAREST);

  gl_->BindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
  if (scissor) gl_->Enable(GL_SCISSOR_TEST);
  return true;
}

bool GlPictureCopy::CopyQuad(TextureId id, const DrawVert* vertices, const uint32_t* indices, const float* xy, int x,
                             int y, int width, int height, int outputHeight) {
  const Picture* p = Find(id);
  if (!p) return false;
  // Laid out as DrawList::AddImage does: corners top left, top right, bottom right, bottom
  // left, drawn as 0-1-2 and 0-2-3.
  const uint32_t v = indices[0];
  static constexpr uint32_t kQuad[6] = {0, 1, 2, 0, 2, 3};
  // Other index orders are refused even if they cover the same area, because the corner checks
  // below rely on this numbering.
  for (int k = 0; k < 6; ++k)
    if (indices[k] != v + kQuad[k]) return false;
  const DrawVert* c = vertices + v;
  const float* at = xy + 2 * size_t{v};
  for (int k = 0; k < 4; ++k)
    if (!(c[k].col == ColorU8{})) return false;
  const float x0 = at[0], y0 = at[1], x1 = at[4], y1 = at[5];
  const Vec2 uv0 = c[0].uv, uv1 = c[2].uv;
  // Corners must agree exactly in position and in texture coordinates, which rules out rotated,
  // skewed and mirrored quads.
  if (!(x1 > x0 && y1 > y0) || at[2] != x1 || at[3] != y0 || at[6] != x0 || at[7] != y1 || c[1].uv.x != uv1.x ||
      c[1].uv.y != uv0.y || c[3].uv.x != uv0.x || c[3].uv.y != uv1.y)
    return false;
  const float tw = static_cast<float>(p->width), th = static_cast<float>(p->height);
  // For a quad at x0 = 100 whose left edge shows texel 40, sx is -60, so output pixel 130 comes
  // from picture pixel 70.
  const float sx = uv0.x * tw - x0, sy = uv0.y * th - y0;  // picture pixel minus output pixel
  auto whole = [](float a) { return std::fabs(a - std::round(a)) < 0.01f; };
  // Equal sizes in pixels and texels mean no scaling, and whole offsets mean no filtering between
  // texels; the 0.01 tolerance only absorbs float rounding.
  if (std::fabs((x1 - x0) - (uv1.x - uv0.x) * tw) > 0.01f || std::fabs((y1 - y0) - (uv1.y - uv0.y) * th) > 0.01f ||
      !whole(x0) || !whole(y0) || !whole(sx) || !whole(sy))
    return false;
  // The box has to lie within the quad, as pixels outside it would show parts of the picture the
  // quad doesn't draw.
  if (x < std::lround(x0) || y < std::lround(y0) || x + width > std::lround(x1) || y + height > std::lround(y1))
    return false;
  return Copy(id, x + static_cast<int>(std::lround(sx)), y + static_cast<int>(std::lround(sy)), width, height, x, y,
              outputHeight);
}

}  // namespace engine
