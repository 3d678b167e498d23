#pragma once
#include <cstdint>
#include <memory>
#include <utility>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class FontAtlas;

// A texture known to the backend; 0 draws plain vertex colour.
using TextureId = uint32_t;
constexpr TextureId kNoTexture = 0;

// The reference canvas the UI is laid out on; backends letterbox it into their output.
constexpr float kCanvasWidth = 1920;
constexpr float kCanvasHeight = 1080;

// Byte colour laid out r, g, b, a in memory (the layout SDL and WebGL take as is).
struct ColorU8 {
  uint8_t r = 255, g = 255, b = 255, a = 255;
  constexpr bool operator==(const ColorU8&) const = default;
};
ColorU8 ToColorU8(Color c);

struct DrawVert {
  Vec2 pos;  // canvas units, origin bottom-left, y up
  Vec2 uv;   // texture space, v = 0 is the image's top row
  ColorU8 col;
};

// A run of triangles sharing one texture and one clip rectangle.
struct DrawCmd {
  TextureId texture = kNoTexture;
  Rect clip;  // canvas units
  uint32_t indexOffset = 0;
  uint32_t indexCount = 0;
};

enum class TextAlign {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};

enum class FontStyle { Regular, Bold };

struct TextStyle {
  float size = 32;  // em size in canvas units
  Color color = Color::White();
  TextAlign align = TextAlign::UpperLeft;
  bool wrap = false;  // break lines at the box width (words first, then characters)
  FontStyle style = FontStyle::Regular;
  float lineSpacing = 1;  // multiplies the font's line height
};

// Where radial fills start and which way they turn.
enum class FillOrigin { Bottom, Right, Top, Left };

// Grows a buffer without writing zeros into what the caller fills next anyway (a frame's
// indices are written twice otherwise).
template <class T>
struct UnfilledAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UnfilledAllocator<U>;
  };
  UnfilledAllocator() = default;
  template <class U>
  UnfilledAllocator(const UnfilledAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using IndexBuffer = std::vector<uint32_t, UnfilledAllocator<uint32_t>>;

// One frame's worth of triangles, built by the UI and submitted by a backend. Buffers are
// kept between frames (Clear keeps capacity), so a steady frame does not allocate.
class DrawList {
 public:
  DrawList();

  void Clear();
  const std::vector<DrawVert>& vertices() const { return vtx_; }
  const IndexBuffer& indices() const { return idx_; }
  // Commands with at least one index, in submission order.
  const std::vector<DrawCmd>& commands() const { return cmds_; }
  // Where each drawn part (a shape, a glyph, an image) begins in indices(), in order: the
  // units damage tracking compares from frame to frame.
  const std::vector<uint32_t>& partStarts() const { return parts_; }

  // ---- state
  // Canvas units to output pixels; sets the anti-aliasing fringe width, circle smoothness
  // and the baked font size text picks. 1 for a 1920 x 1080 output.
  void SetPixelScale(float pixelsPerUnit);
  float pixelScale() const { return pixelScale_; }
  // The canvas the list is drawn on (the outermost clip from the next Clear): 1920 x 1080
  // unless the platform's canvas follows its screen's shape.
  void SetCanvasSize(Vec2 size) { canvas_ = size; }
  void SetAntiAliased(bool on) { antiAliased_ = on; }
  bool antiAliased() const { return antiAliased_; }
  // Font used by AddText; nullptr or an unloaded atlas draws no text.
  void SetFont(const FontAtlas* font) { font_ = font; }
  const FontAtlas* font() const { return font_; }

  // Clip rectangles nest: a pushed rectangle is intersected with the current one.
  void PushClipRect(Rect r, bool intersectWithCurrent = true);
  void PopClipRect();
  Rect currentClip() const { return clipStack_.back(); }
  // For callers that run foreign drawing code: pops whatever it left pushed.
  size_t clipDepth() const { return clipStack_.size(); }
  void PopClipRectsTo(size_t depth);

  // ---- shapes
  void AddRectFilled(Rect r, Color c);
  // Outline drawn inside the rectangle.
  void AddRect(Rect r, Color c, float thickness = 1);
  void AddRectFilledGradient(Rect r, Color bottom, Color top);
  void AddRoundRectFilled(Rect r, float radius, Color c);
  void AddRoundRect(Rect r, float radius, Color c, float thickness = 1);
  void AddCircleFilled(Vec2 center, float radius, Color c, int segments = 0);
  void AddCircle(Vec2 center, float radius, Color c, float thickness = 1, int segments = 0);
  void AddEllipseFilled(Vec2 center, Vec2 radii, Color c, int segments = 0);
  void AddEllipse(Vec2 center, Vec2 radii, Color c, float thickness = 1, int segments = 0);
  // A filled sector from `startAngle` (radians, counter-clockwise from +x) covering
  // `fraction` of the full turn, turning clockwise or counter-clockwise.
  void AddPieFilled(Vec2 center, Vec2 radii, float startAngle, float fraction, bool clockwise,
                    Color c, int segments = 0);
  void AddConvexPolyFilled(std::span<const Vec2> points, Color c);
  void AddLine(Vec2 a, Vec2 b, Color c, float thickness = 1);
  void AddPolyline(std::span<const Vec2> points, Color c, float thickness, bool closed);
  void AddTriangleFilled(Vec2 a, Vec2 b, Vec2 c, Color col);

  // ---- images
  // uvMin maps to the rectangle's top-left corner, uvMax to its bottom-right.
  void AddImage(TextureId texture, Rect r, Vec2 uvMin = {0, 0}, Vec2 uvMax = {1, 1},
                Color tint = Color::White());
  // Corners in order top-left, top-right, bottom-right, bottom-left (drawn as triangles
  // 0-1-2 and 0-2-3); keep uv increasing from corner 0 to corner 2 so SDL's software
  // renderer can draw it as an exact rectangle.
  void AddImageQuad(TextureId texture, const Vec2 (&pos)[4], const Vec2 (&uv)[4], Color tint);

  // ---- text (with the font set by SetFont, or the one given). The font's atlas must have
  // been uploaded (a texture id) for its glyphs to be drawn.
  void AddText(Rect box, std::string_view utf8, const TextStyle& style);
  void AddText(const FontAtlas& font, Rect box, std::string_view utf8, const TextStyle& style);
  // Draws one line with its baseline starting at `origin`; returns the advance.
  float AddTextLine(const FontAtlas& font, Vec2 origin, std::string_view utf8, float size,
                    Color c, FontStyle style = FontStyle::Regular);
  // One glyph with its pen at `pen` on the baseline, `size` em wide and high (a text
  // stretched by its transform has different ones).
  void AddGlyph(const FontAtlas& font, uint32_t codepoint, Vec2 pen, Vec2 size, Color c,
                FontStyle style = FontStyle::Regular);

  // ---- masks applied to what was drawn since a mark
  struct Mark {
    uint32_t vertex = 0;
    uint32_t index = 0;
    uint32_t command = 0;
  };
  Mark GetMark() const;
  // Keeps only the part of the triangles drawn since `mark` that lies inside the sector
  // of `r`'s centre from the origin edge's angle, covering `fraction` of a turn (a radial
  // fill, for any geometry: images and painted art alike).
  void ClipRadialSince(const Mark& mark, Rect r, float fraction, FillOrigin origin, bool clockwise);

  // ---- low level: triangles with the current texture and clip
  // Reserves space and returns the first new vertex's index; the caller writes exactly
  // `vertexCount` vertices and `indexCount` indices through the spans.
  uint32_t PrimReserve(TextureId texture, uint32_t vertexCount, uint32_t indexCount,
                       DrawVert*& vtx, uint32_t*& idx);

  // Segment count for a circle of this radius: smooth enough at the current pixel scale.
  int CircleSegments(float radius) const;

 private:
  void EnsureCommand(TextureId texture);
  void EmitGlyph(const FontAtlas& font, uint32_t codepoint, int sizeIndex, Vec2 pen, Vec2 scale,
                 ColorU8 col, FontStyle style);
  bool Culled() const;
  void FillConvex(std::span<const Vec2> points, ColorU8 col);
  void StrokePath(std::span<const Vec2> points, ColorU8 col, float thickness, bool closed);
  void PathEllipse(Vec2 center, Vec2 radii, int segments);
  void PathRoundRect(Rect r, float radius);
  void ClipTrianglesConvex(std::span<const DrawVert> src, std::span<const uint32_t> tris,
                           std::span<const Vec2> region, uint32_t baseVertex);

  std::vector<DrawVert> vtx_;
  IndexBuffer idx_;
  std::vector<DrawCmd> cmds_;
  std::vector<uint32_t> parts_;
  std::vector<Rect> clipStack_;
  std::vector<Vec2> path_;          // scratch outline for shapes
  std::vector<Vec2> normals_;       // scratch for strokes and fringes
  std::vector<DrawVert> clipSrcV_;  // scratch for masks
  std::vector<uint32_t> clipSrcI_;
  struct CmdSpan {
    TextureId texture;
    Rect clip;
    uint32_t first, count;  // range in clipSrcI_
  };
  std::vector<CmdSpan> clipCmds_;
  std::vector<Vec2> region_;
  struct TextLine {
    uint32_t begin, end;  // byte range
    float width;
  };
  std::vector<TextLine> lines_;
  const FontAtlas* font_ = nullptr;
  float pixelScale_ = 1;
  Vec2 canvas_{kCanvasWidth, kCanvasHeight};
  bool antiAliased_ = true;
};

}  // namespace engine
