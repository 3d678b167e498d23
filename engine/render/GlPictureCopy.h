#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/DrawList.h"

struct SDL_Renderer;

namespace engine {

// Large still pictures (a stage's backdrop) put back into an OpenGL window's frame by the
// driver's framebuffer copy instead of drawn as textured triangles over a cleared box. Under
// a software GL the copy is a memory copy a row; the draw runs a shader for every pixel, and
// those pixels are most of what a busy frame redraws.
class GlPictureCopy {
 public:
  // nullptr unless `renderer` is SDL's OpenGL renderer and the context can blit framebuffers.
  static std::unique_ptr<GlPictureCopy> Create(SDL_Renderer* renderer);
  ~GlPictureCopy();
  GlPictureCopy(const GlPictureCopy&) = delete;
  GlPictureCopy& operator=(const GlPictureCopy&) = delete;

  // Pictures of fewer pixels are drawn as before (the copy costs their memory twice).
  static constexpr int64_t kMinPixels = 256 * 1024;
  // Keeps a copy of picture `id` (RGBA rows, top row first) when it is large enough.
  void Add(TextureId id, int width, int height, const uint8_t* rgba);
  void Remove(TextureId id);
  bool Has(TextureId id) const { return Find(id) != nullptr; }
  // Copies `width` x `height` pixels of picture `id` from (srcX, srcY) to (dstX, dstY) of
  // the window's back buffer (both top-down), when the picture is opaque over all of them
  // and the window is the current target. False: nothing was done, draw it instead.
  bool Copy(TextureId id, int srcX, int srcY, int width, int height, int dstX, int dstY, int outputHeight);
  // Copies the box (top-down output pixels) from picture `id` as the quad of triangles
  // `indices` (six, into `vertices`, at `xy` in top-down output pixels) shows it, when that
  // quad is untinted, upright, unflipped, at whole pixels, one texel a pixel, over the box.
  bool CopyQuad(TextureId id, const DrawVert* vertices, const uint32_t* indices, const float* xy, int x, int y,
                int width, int height, int outputHeight);

 private:
  struct Picture {
    TextureId id = kNoTexture;
    unsigned texture = 0, framebuffer = 0;
    int width = 0, height = 0;
    int blocksX = 0;
    std::vector<uint8_t> opaque;  // per kBlock x kBlock block: every pixel's alpha is 255
  };
  static constexpr int kBlock = 8;
  struct Gl;
  explicit GlPictureCopy(SDL_Renderer* renderer, std::unique_ptr<Gl> gl);
  const Picture* Find(TextureId id) const;
  bool Opaque(const Picture& p, int x, int y, int width, int height) const;
  void Release(Picture& p);

  SDL_Renderer* renderer_;
  std::unique_ptr<Gl> gl_;
  std::vector<Picture> pictures_;
  std::vector<uint8_t> rows_;  // scratch: a picture bottom row first, as BGRA
};

}  // namespace engine
