#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/render/DrawList.h"
#include "engine/render/UiRenderer.h"
#include "engine/ui/Sprite.h"

namespace engine {

class RenderBackend;
class FontAtlas;

// Still pictures drawn once into textures and reused: a picture met the same way (sprite,
// size, tint, pixel scale and sub-pixel phase) on two frames in a row is at rest; from then
// on it is one textured quad instead of its painter's shapes. Pictures not drawn for a while
// are freed. Moving or fading pictures keep being painted, so nothing changes on screen.
class PictureCache final : public PictureSource {
 public:
  explicit PictureCache(RenderBackend& backend);
  ~PictureCache() override;
  PictureCache(const PictureCache&) = delete;
  PictureCache& operator=(const PictureCache&) = delete;

  // Draws `sprite` (its still picture; not its animated part) for `p` into `list`.
  void Draw(const SpriteRef& sprite, const SpritePaint& p, DrawList& list) override;
  // Call once a frame after drawing: ages the pictures, frees those long unused.
  // A panel and what lies on it, baked together while none of it changes (its digest stays).
  void DrawGroup(const void* owner, uint64_t digest, const std::function<void(DrawList&)>& paint,
                 DrawList& list) override;
  void EndFrame() override;
  bool CutsBakedPictures() const override;
  // Drops every picture (a new output, a lost context).
  void Clear();

  size_t textureCount() const;
  // Frames a picture stays after its last use.
  static constexpr int kKeepFrames = 120;
  // Pictures of at most this many vertices are baked only when their shapes overlap.
  static constexpr size_t kFewVertices = 64;

 private:
  struct Key {
    const Sprite* sprite = nullptr;
    int width = 0, height = 0;   // rect size in 1/16 pixel
    int phaseX = 0, phaseY = 0;  // position within a pixel in 1/8
    ColorU8 color;
    float scale = 0;
    bool operator==(const Key&) const = default;
  };
  struct Entry {
    Key key;
    SpriteRef sprite;  // keeps the address from being reused by another sprite
    TextureId texture = kNoTexture;
    int x0 = 0, y0 = 0, width = 0, height = 0;  // pixels, from the rect's whole-pixel corner
    long lastUsed = 0;
    bool unbakeable = false;  // painted every time: no pixels came back
    bool bottomUp = false;    // drawn on the GPU: its first row is the bottom one
    // A stretching picture: where the picture lies as fractions of the rect it was baked
    // for, and the size of the rect it was last met at (1/16 pixel).
    Rect inRect{};
    int lastWidth = 0, lastHeight = 0;
  };
  struct Baked {
    TextureId texture = kNoTexture;
    int x0 = 0, y0 = 0, width = 0, height = 0;  // whole pixels from the canvas origin
    bool bottomUp = false;
  };
  static void AddBaked(DrawList& list, TextureId texture, Rect r, bool bottomUp);
  struct Group {
    const void* owner = nullptr;
    uint64_t digest = 0;
    Baked picture;
    float scale = 0;
    long lastUsed = 0;
    bool unbakeable = false;
  };
  void StartScratch(float scale, const FontAtlas* font);
  bool BakeScratch(float scale, Baked& out, bool smooth = false);
  bool Bake(Entry& e, const SpritePaint& p, const FontAtlas* font, int baseX, int baseY, bool smooth = false);
  void DrawStretching(const SpriteRef& sprite, const SpritePaint& p, DrawList& list);
  // How far a stretching picture may be scaled from the size it was baked at.
  static constexpr float kMaxStretch = 0.3f;

  RenderBackend& backend_;
  std::vector<Entry> entries_;
  std::vector<Group> groups_;
  DrawList scratch_;
  std::vector<uint8_t> pixels_;
  long frame_ = 1;
};

}  // namespace engine
