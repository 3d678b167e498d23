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
  Remove(id);
  if (id == kNoTexture || !rgba || width <= 0 || height <= 0 || int64_t{width} * height < kMinPixels) return;
  if (!SDL_GL_GetCurrentContext()) return;
  Picture p;
  p.id = id;
  p.width = width;
  p.height = height;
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
      if (in[3] != 255) opaqueRow[x / kBlock] = 0;
    }
  }
  SDL_RenderFlush(renderer_);
  // SDL's renderer keeps its own record of what is bound: everything changed is put back.
  GLint texture2d = 0, readFramebuffer = 0, rowLength = 0, alignment = 4;
  gl_->GetIntegerv(GL_TEXTURE_BINDING_2D, &texture2d);
  gl_->GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
  gl_->GetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
  gl_->GetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  gl_->GenTextures(1, &p.texture);
  gl_->BindTexture(GL_TEXTURE_2D, p.texture);
  gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  gl_->PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  gl_->PixelStorei(GL_UNPACK_ALIGNMENT, 4);
  gl_->TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, rows_.data());
  gl_->GenFramebuffers(1, &p.framebuffer);
  gl_->BindFramebuffer(GL_READ_FRAMEBUFFER, p.framebuffer);
  gl_->FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, p.texture, 0);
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
  if (drawFramebuffer != 0) return false;  // drawing into a texture, not the window
  GLint readFramebuffer = 0;
  gl_->GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
  const bool scissor = gl_->IsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
  if (scissor) gl_->Disable(GL_SCISSOR_TEST);
  gl_->BindFramebuffer(GL_READ_FRAMEBUFFER, p->framebuffer);
  // GL counts rows from the bottom: the texture's first row is the picture's top one.
  const int dy = outputHeight - dstY;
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
  float x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
  float u0 = INFINITY, u1 = -INFINITY, v0 = INFINITY, v1 = -INFINITY;
  for (int k = 0; k < 6; ++k) {
    const uint32_t v = indices[k];
    x0 = std::min(x0, xy[2 * v]), x1 = std::max(x1, xy[2 * v]);
    y0 = std::min(y0, xy[2 * v + 1]), y1 = std::max(y1, xy[2 * v + 1]);
    u0 = std::min(u0, vertices[v].uv.x), u1 = std::max(u1, vertices[v].uv.x);
    v0 = std::min(v0, vertices[v].uv.y), v1 = std::max(v1, vertices[v].uv.y);
  }
  auto same = [](float a, float b) { return std::fabs(a - b) < 0.01f; };
  for (int k = 0; k < 6; ++k) {
    const DrawVert& d = vertices[indices[k]];
    const float px = xy[2 * indices[k]], py = xy[2 * indices[k] + 1];
    if (!(d.col == ColorU8{})) return false;
    if (!((same(px, x0) && d.uv.x == u0) || (same(px, x1) && d.uv.x == u1))) return false;
    if (!((same(py, y0) && d.uv.y == v0) || (same(py, y1) && d.uv.y == v1))) return false;
  }
  const float tw = static_cast<float>(p->width), th = static_cast<float>(p->height);
  const float sx = u0 * tw - x0, sy = v0 * th - y0;  // picture pixel minus output pixel
  if (!same(x1 - x0, (u1 - u0) * tw) || !same(y1 - y0, (v1 - v0) * th) || !same(x0, std::round(x0)) ||
      !same(y0, std::round(y0)) || !same(sx, std::round(sx)) || !same(sy, std::round(sy)))
    return false;
  if (x < std::lround(x0) || y < std::lround(y0) || x + width > std::lround(x1) || y + height > std::lround(y1))
    return false;
  return Copy(id, x + static_cast<int>(std::lround(sx)), y + static_cast<int>(std::lround(sy)), width, height, x, y,
              outputHeight);
}

}  // namespace engine
