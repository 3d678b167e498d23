#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/DrawList.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/TextureTable.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace engine {

class FontAtlas;

// Submits draw lists through SDL's renderer: into a desktop window, or headless into an
// offscreen software surface (no display needed).
class SdlRenderer final : public RenderBackend {
 public:
  struct Options {
    bool headless = false;
    int width = 1280;  // window size, or the offscreen surface's
    int height = 720;
    std::string title = "Glimbo";
    bool resizable = true;
    bool vsync = true;
    // Headless needs no SDL subsystem. Ask for video only when the program wants SDL's event
    // queue; it then runs on a display-free driver ("offscreen" unless SDL_VIDEODRIVER says).
    bool headlessVideo = false;
  };

  // nullptr (and an error line) when SDL cannot give a renderer.
  static std::unique_ptr<SdlRenderer> Create(const Options& options);
  ~SdlRenderer() override;
  SdlRenderer(const SdlRenderer&) = delete;
  SdlRenderer& operator=(const SdlRenderer&) = delete;

  bool headless() const { return surface_ != nullptr; }
  SDL_Window* window() const { return window_; }
  SDL_Renderer* sdlRenderer() const { return renderer_; }

  // ---- textures: 8-bit RGBA rows, top row first
  TextureId CreateTexture(int width, int height, const uint8_t* rgba, bool smooth = true) override;
  bool UpdateTexture(TextureId id, const uint8_t* rgba);
  void DestroyTexture(TextureId id) override;
  // Uploads a baked atlas and gives it its texture id (needed before its text can show).
  bool UploadFont(FontAtlas& font) override;

  // ---- one frame
  // Clears the output: black bars, `background` over the canvas.
  void BeginFrame(Color background = Color::Black()) override;
  void Submit(const DrawList& list) override;
  // Shows the frame in the window; nothing to do headless.
  void Present() override;
  bool DrawToPixels(const DrawList& list, Vec2 origin, float pixelScale, int width, int height,
                    std::vector<uint8_t>& rgba) override;

  // ---- output and mapping
  Vec2 OutputSize() const;  // render pixels
  Vec2 WindowSize() const;  // window points (mouse events); the output size headless
  CanvasFit Fit() const override { return CanvasFit::Into(OutputSize()); }
  // Window point (origin top-left, y down, as SDL's mouse events) to canvas units
  // (origin bottom-left, y up), and back. Points over the bars map outside the canvas.
  Vec2 WindowToCanvas(Vec2 windowPoint) const;
  Vec2 CanvasToWindow(Vec2 canvasPoint) const;

  // ---- pixels of the current frame (before Present in a window)
  bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) const;
  bool SaveScreenshot(const std::string& path) const override;

 private:
  SdlRenderer() = default;
  SDL_Texture* Lookup(TextureId id) const { return textures_.Find(id); }
  // The list's triangles through `f` into an output `height` pixels high, clipped to `bounds`.
  void SubmitMapped(const DrawList& list, const CanvasFit& f, const CanvasFit::Pixels& bounds);

  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  bool videoInit_ = false;
  TextureTable<SDL_Texture*> textures_;
  std::vector<float> xy_;               // scratch: vertices in output pixels
};

}  // namespace engine
