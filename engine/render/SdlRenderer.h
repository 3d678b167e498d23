#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Damage.h"
#include "engine/render/DrawList.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/TextureTable.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Rect;

namespace engine {

class FontAtlas;
class GlPictureCopy;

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
    // In a window, frames are drawn into a texture that lasts from frame to frame and is
    // shown whole (or straight into the back buffer where that keeps its pixels after a
    // present), so a frame can redraw only what changed (RedrawDamage). Headless, the
    // offscreen surface lasts anyway.
    bool keepFrame = true;
    // With OpenGL and a back buffer that lasts, large still pictures are copied into a
    // redrawn box rather than drawn (off: drawn, to compare).
    bool copyPictures = true;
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
  bool KeepsFrame() const override { return surface_ != nullptr || keepFrame_; }
  void RedrawDamage(const DrawList& list, const DamageTracker& damage, Color background = Color::Black()) override;
  bool DrawToPixels(const DrawList& list, Vec2 origin, float pixelScale, int width, int height,
                    std::vector<uint8_t>& rgba) override;

  // Pixels put back by copying a large still picture rather than drawing it (a window on
  // OpenGL whose back buffer lasts), since the start.
  int64_t copiedPixels() const { return copiedPixels_; }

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
  // The list's vertices in output pixels (xy_), for the triangles of one frame.
  void MapVertices(const DrawList& list, const CanvasFit& f);
  // Triangles of `cmd` given by `indices`, clipped to the command's clip within `bounds`.
  void DrawRun(const DrawList& list, const DrawCmd& cmd, const uint32_t* indices, uint32_t count,
               const CanvasFit& f, const SDL_Rect& bounds);
  void WidenOverScaledPictures(const DrawList& list, const DamageTracker& damage);
  // The damaged part that lies first under box `r`, when it is a large picture shown pixel
  // for pixel over all of it and was copied into the box: its index in damage.parts(), or
  // npos (the box is cleared and drawn).
  size_t CopyPictureUnder(const DrawList& list, const DamageTracker& damage, const DamageTracker::Box& box,
                          const SDL_Rect& r, const CanvasFit& f);
  // In a window: the texture frames are drawn into, made (or remade) at the output's size.
  bool TargetKept();
  bool ProbeBackBufferKept();

  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  bool videoInit_ = false;
  TextureTable<SDL_Texture*> textures_;
  std::vector<float> xy_;               // scratch: vertices in output pixels
  std::vector<uint32_t> runIndices_;    // scratch: the damaged parts of one command
  std::vector<CanvasFit::Pixels> boxes_;  // scratch: the boxes being redrawn
  bool softwareRaster_ = false;
  bool keepFrame_ = false;
  bool backKept_ = false;  // the window's back buffer holds the last frame after a present
  SDL_Texture* kept_ = nullptr;
  std::unique_ptr<GlPictureCopy> copy_;  // a window drawn by OpenGL whose back buffer lasts
  int keptW_ = 0, keptH_ = 0;
  int64_t copiedPixels_ = 0;
};

}  // namespace engine
