#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/DrawList.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace engine {

class FontAtlas;

// Where the 1920 x 1080 canvas sits in an output: uniform scale, centred, black bars.
struct CanvasFit {
  float scale = 1;
  Vec2 offset;  // output pixels from the top-left corner to the canvas's top-left corner
  Vec2 size;    // output size in pixels
};
CanvasFit FitCanvas(Vec2 outputSize);

// Submits draw lists through SDL's renderer: into a desktop window, or headless into an
// offscreen software surface (no display needed).
class SdlRenderer {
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
  ~SdlRenderer();
  SdlRenderer(const SdlRenderer&) = delete;
  SdlRenderer& operator=(const SdlRenderer&) = delete;

  bool headless() const { return surface_ != nullptr; }
  SDL_Window* window() const { return window_; }
  SDL_Renderer* sdlRenderer() const { return renderer_; }

  // ---- textures: 8-bit RGBA rows, top row first
  TextureId CreateTexture(int width, int height, const uint8_t* rgba, bool smooth = true);
  bool UpdateTexture(TextureId id, const uint8_t* rgba);
  void DestroyTexture(TextureId id);
  // Uploads a baked atlas and gives it its texture id (needed before its text can show).
  bool UploadFont(FontAtlas& font);

  // ---- one frame
  // Clears the output: black bars, `background` over the canvas.
  void BeginFrame(Color background = Color::Black());
  void Submit(const DrawList& list);
  // Shows the frame in the window; nothing to do headless.
  void Present();

  // ---- output and mapping
  Vec2 OutputSize() const;  // render pixels
  Vec2 WindowSize() const;  // window points (mouse events); the output size headless
  CanvasFit Fit() const { return FitCanvas(OutputSize()); }
  // Canvas units to output pixels: hand it to DrawList::SetPixelScale each frame.
  float PixelScale() const { return Fit().scale; }
  // Window point (origin top-left, y down, as SDL's mouse events) to canvas units
  // (origin bottom-left, y up), and back. Points over the bars map outside the canvas.
  Vec2 WindowToCanvas(Vec2 windowPoint) const;
  Vec2 CanvasToWindow(Vec2 canvasPoint) const;

  // ---- pixels of the current frame (before Present in a window)
  bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) const;
  bool SaveScreenshot(const std::string& path) const;

 private:
  SdlRenderer() = default;
  SDL_Texture* Lookup(TextureId id) const;

  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  bool videoInit_ = false;
  std::vector<SDL_Texture*> textures_;  // id - 1; nullptr for freed slots
  std::vector<float> xy_;               // scratch: vertices in output pixels
};

}  // namespace engine
