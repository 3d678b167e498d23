#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/DrawList.h"
#include "engine/core/CanvasFit.h"

namespace engine {

class FontAtlas;
class DamageTracker;

// What the program shell and the picture cache need from a renderer (SDL on the desktop and
// headless, WebGL in the browser).
class RenderBackend {
 public:
  virtual ~RenderBackend() = default;

  // Tightly packed 8-bit RGBA rows, top row first, straight alpha.
  virtual TextureId CreateTexture(int width, int height, const uint8_t* rgba, bool smooth) = 0;
  virtual void DestroyTexture(TextureId id) = 0;
  virtual bool UploadFont(FontAtlas& font) = 0;

  // Where the canvas sits in the output, in output pixels.
  virtual CanvasFit Fit() const = 0;
  float PixelScale() const { return Fit().scale; }

  // Black bars, `background` over the canvas, then the list on top; Present shows it.
  virtual void BeginFrame(Color background = Color::Black()) = 0;
  virtual void Submit(const DrawList& list) = 0;
  virtual void Present() {}
  // Backends that keep the last frame can redraw only what changed: the damaged boxes, each
  // cleared to `background` and drawn over with the parts of `list` that reach into it.
  virtual bool KeepsFrame() const { return false; }
  virtual void RedrawDamage(const DrawList& list, const DamageTracker& damage, Color background = Color::Black()) {
    (void)list, (void)damage, (void)background;
  }

  // Draws `list` into a transparent `width` x `height` picture whose bottom-left pixel is at
  // `origin` (canvas units) and gives back its pixels with premultiplied alpha, top row
  // first. The frame being drawn is left as it was. False where reading pixels back would
  // stall the output (a browser's GPU): pictures are then painted every frame.
  virtual bool DrawToPixels(const DrawList& list, Vec2 origin, float pixelScale, int width, int height,
                            std::vector<uint8_t>& rgba) {
    (void)list, (void)origin, (void)pixelScale, (void)width, (void)height, (void)rgba;
    return false;
  }

  // The same picture drawn straight into a new texture on the GPU, with no read-back; its
  // first row is the picture's bottom row. This backend then draws it as the list would have
  // looked. kNoTexture where the backend cannot (DrawToPixels is tried next).
  virtual TextureId DrawToTexture(const DrawList& list, Vec2 origin, float pixelScale, int width, int height) {
    (void)list, (void)origin, (void)pixelScale, (void)width, (void)height;
    return kNoTexture;
  }
  // Whether DrawToTexture makes pictures that draw texel for pixel as their shapes would.
  virtual bool BakesOnGpu() const { return false; }

  // The current frame as a PNG file.
  virtual bool SaveScreenshot(const std::string& path) const = 0;
};

}  // namespace engine
