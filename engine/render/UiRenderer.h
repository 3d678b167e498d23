#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/render/DrawList.h"
#include "engine/ui/TextLayout.h"

namespace engine {

class World;
class Graphic;
class Image;
class Text;
class FontAtlas;
struct Sprite;
struct SpritePaint;

// Where still pictures come from when a renderer can bake them (PictureCache).
class PictureSource {
 public:
  virtual ~PictureSource() = default;
  virtual void Draw(const std::shared_ptr<const Sprite>& sprite, const SpritePaint& p, DrawList& list) = 0;
  // A group of graphics drawn together (a panel and what lies on it): `digest` says how they
  // look now, `paint` draws them into a list.
  virtual void DrawGroup(const void* owner, uint64_t digest, const std::function<void(DrawList&)>& paint,
                         DrawList& list) = 0;
  virtual void EndFrame() = 0;
  // Whether a baked picture cut by a radial fill looks as its shapes cut would (baked on a
  // GPU, drawn texel for pixel): a filling ring is then one cut quad, not a cut stroke.
  virtual bool CutsBakedPictures() const { return false; }
};

// Turns the UI of a world into a draw list each frame: every shown, enabled graphic in the
// UI's draw order (canvases by sorting order, parents before children, siblings in order).
class UiRenderer {
 public:
  // The font also becomes the UI's text metrics, so layout, hit tests and drawing agree.
  explicit UiRenderer(const FontAtlas* font = nullptr);
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  void SetFont(const FontAtlas* font);
  // Still pictures come from this cache when set (a renderer that can bake them).
  void SetPictureCache(PictureSource* cache) { pictures_ = cache; }
  const FontAtlas* font() const { return font_; }

  // Clears `list` and fills it from the world's canvases.
  void Build(const World& world, DrawList& list);
  // Art that moves on its own (twinkles, glows, drifting bubbles) sees game time in steps of
  // this many a second: between steps a still screen draws the same picture, and nothing new
  // needs to be shown.
  static constexpr double kDecorationSteps = 30;
  // Graphics drawn by the last Build.
  size_t drawnCount() const { return drawn_; }

 private:
  void DrawImage(const Image& image, double time, DrawList& list, bool cached = true);
  void DrawOne(Graphic* g, double time, DrawList& list, bool cached);
  // How many graphics from `first` on rest on the still picture at `first` (0: none).
  size_t StillGroupAt(size_t first, uint64_t& digest) const;
  void DrawText(const Text& text, DrawList& list);

  const FontAtlas* font_ = nullptr;
  PictureSource* pictures_ = nullptr;
  std::vector<Graphic*> graphics_;
  std::vector<GlyphBox> glyphs_;
  size_t drawn_ = 0;
};

}  // namespace engine
