#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Utf8.h"
#include "engine/render/DrawList.h"

namespace engine {

// Glyphs of a regular and a bold face baked once, at a few pixel sizes, into one
// coverage texture. Text draws with the baked size nearest to its size on screen.
class FontAtlas {
 public:
  static constexpr const char* kDefaultRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  static constexpr const char* kDefaultBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

  struct Options {
    std::string regularPath = kDefaultRegular;
    std::string boldPath = kDefaultBold;  // falls back to the regular face when missing
    std::vector<float> pixelSizes = {14, 20, 28, 40, 56, 80};  // em sizes baked
  };

  // One baked glyph at one size, in pixels of that size, y up from the baseline.
  struct Glyph {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // quad relative to the pen (y0 bottom, y1 top)
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // v0 at the glyph's top
    bool visible = false;                  // false for blanks
  };

  FontAtlas();
  ~FontAtlas();
  FontAtlas(const FontAtlas&) = delete;
  FontAtlas& operator=(const FontAtlas&) = delete;

  // Reads and bakes the faces. A missing or unreadable regular face logs one error and
  // leaves the atlas unloaded: text then measures 0 and draws nothing.
  bool Load(const Options& options);
  bool Load() { return Load(Options{}); }
  bool LoadFromMemory(std::vector<uint8_t> regular, std::vector<uint8_t> bold,
                      const std::vector<float>& pixelSizes);
  bool loaded() const { return loaded_; }
  // The same bake in steps, for a start that must keep each task short (the browser's):
  // BeginLoad reads the faces and their metrics; each BakeStep then looks up some kerning
  // rows, places the glyphs, or draws a run of them, and says whether the atlas is finished
  // (or failed: loaded() tells). The atlas is the one Load makes.
  void BeginLoad(const Options& options);
  bool BakeStep();

  // A finished bake as bytes and back, for a cache between runs: the bytes carry `key` (what
  // they were baked from) and end in a checksum. Restore takes only whole, matching bytes and
  // otherwise leaves the atlas unloaded.
  std::vector<uint8_t> Save(uint64_t key) const;
  bool Restore(std::span<const uint8_t> bytes, uint64_t key);

  // Coverage texture, rows top-down, one byte per texel.
  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  // The same as white texels with coverage in alpha, the way backends upload it.
  std::vector<uint8_t> ToRgba() const;
  TextureId textureId() const { return texture_; }
  void setTextureId(TextureId id) { texture_ = id; }

  // ---- metrics at an em size, in the same units as the size
  float Ascent(float size, FontStyle style = FontStyle::Regular) const;
  float Descent(float size, FontStyle style = FontStyle::Regular) const;  // negative
  float LineHeight(float size, FontStyle style = FontStyle::Regular) const;
  // Width of one line (newlines are not special here), kerning included.
  float MeasureWidth(std::string_view utf8, float size, FontStyle style = FontStyle::Regular) const;
  // Pen advance of one code point followed by `next` (0: none), kerning included.
  float Advance(uint32_t codepoint, uint32_t next, float size, FontStyle style) const;

  // ---- baked glyphs
  int sizeCount() const { return static_cast<int>(sizes_.size()); }
  float bakedSize(int index) const { return sizes_[index]; }
  // The baked size to draw text of `pixelSize` pixels on screen.
  int PickSize(float pixelSize) const;
  // Glyph for a code point (unknown ones draw as '?'); nullptr when unloaded.
  const Glyph* Find(uint32_t codepoint, int sizeIndex, FontStyle style) const;

  // Whether a code point has a glyph of its own.
  bool Has(uint32_t codepoint) const { return Slot(codepoint) >= 0; }

 private:
  struct Face {
    std::vector<uint8_t> data;
    float ascent = 0, descent = 0, lineGap = 0;  // per em
    std::vector<float> advance;                  // per slot, per em
    std::vector<float> kern;                     // slot x slot, per em; empty: no kerning
    std::vector<Glyph> glyphs;                   // size-major: glyphs[size * slots + slot]
  };
  int Slot(uint32_t codepoint) const;
  int SlotOrFallback(uint32_t codepoint) const;
  const Face& FaceOf(FontStyle style) const { return faces_[style == FontStyle::Bold && hasBold_ ? 1 : 0]; }
  struct Baking;  // a bake under way: the faces' parsers, the packed glyphs, the page
  bool Begin(std::vector<uint8_t> regular, std::vector<uint8_t> bold, const std::vector<float>& sizes);
  void KernRows();
  bool Place();     // measures the glyphs and places them on a page
  bool DrawNext();  // a run of glyphs of one face at one size into the page
  void Finish();
  bool Failed();
  std::unique_ptr<Baking> baking_;

  Face faces_[2];
  bool hasBold_ = false;
  bool loaded_ = false;
  std::vector<float> sizes_;
  std::vector<uint32_t> codepoints_;  // slot -> code point
  int width_ = 0, height_ = 0;
  std::vector<uint8_t> pixels_;
  TextureId texture_ = kNoTexture;
};

}  // namespace engine
