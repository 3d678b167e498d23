#pragma once
// Draw lists through WebGL (the GLES2 subset), for the browser build only.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/DrawList.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/TextureTable.h"

namespace engine {

class FontAtlas;

class WebGlRenderer final : public RenderBackend {
 public:
  // A WebGL context on the canvas element named by `selector` (e.g. "#canvas"), WebGL 2 when
  // the browser has it, else WebGL 1 with 32-bit indices. Null, after one error line, when
  // neither works.
  static std::unique_ptr<WebGlRenderer> Create(const std::string& selector);
  ~WebGlRenderer() override;
  WebGlRenderer(const WebGlRenderer&) = delete;
  WebGlRenderer& operator=(const WebGlRenderer&) = delete;

  // Tightly packed RGBA rows, top row first.
  TextureId CreateTexture(int width, int height, const uint8_t* rgba, bool smooth) override;
  void DestroyTexture(TextureId id) override;
  bool UploadFont(FontAtlas& font) override;
  // The same upload in strips of rows, for a start that keeps its tasks short: the texture,
  // then rows [y, y + rows) a call, which gives the next row (the height once done).
  bool BeginFontUpload(FontAtlas& font);
  int UploadFontRows(const FontAtlas& font, int y, int rows);

  // The drawing buffer's size in pixels; the canvas is letterboxed into it.
  void SetOutputSize(int width, int height);
  Vec2 OutputSize() const { return {static_cast<float>(width_), static_cast<float>(height_)}; }
  // Whether the canvas keeps 1920 x 1080 or takes the output's shape (4:3 to 21:9).
  void SetCanvasShape(CanvasFit::Shape shape) { shape_ = shape; }
  CanvasFit Fit() const override { return CanvasFit::Into(OutputSize(), shape_); }

  // Black bars, the canvas area in `background`.
  void BeginFrame(Color background = Color::Black()) override;
  void Submit(const DrawList& list) override;
  // Still pictures baked on the GPU through a framebuffer: nothing is read back.
  TextureId DrawToTexture(const DrawList& list, Vec2 origin, float pixelScale, int width, int height) override;
  bool BakesOnGpu() const override { return true; }
  // The page takes its own screenshots.
  bool SaveScreenshot(const std::string&) const override { return false; }

 private:
  WebGlRenderer() = default;
  bool Init();
  // The list through `f` (viewport at the canvas), clipped to `bounds`.
  void SubmitMapped(const DrawList& list, const CanvasFit& f, const CanvasFit::Pixels& bounds);
  void SetBlend(bool premultiplied);

  int context_ = 0;  // EMSCRIPTEN_WEBGL_CONTEXT_HANDLE
  unsigned program_ = 0;
  unsigned vbo_ = 0, ibo_ = 0;
  int uTexture_ = -1;
  int uHalf_ = -1;
  CanvasFit::Shape shape_ = CanvasFit::Shape::Fixed;
  unsigned white_ = 0;  // 1x1 white: untextured triangles use it
  TextureTable<unsigned> textures_;
  size_t vboBytes_ = 0, iboBytes_ = 0;
  std::vector<uint8_t> scratch_;  // a strip of the font's page on its way up
  unsigned framebuffer_ = 0;            // made on the first bake
  std::vector<unsigned char> premultiplied_;  // by GL texture name: baked pictures blend as such
  int blend_ = -1;                      // the blend set: 0 straight, 1 premultiplied
  int width_ = 1, height_ = 1;
};

}  // namespace engine
