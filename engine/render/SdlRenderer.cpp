#include "engine/render/SdlRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/render/FontAtlas.h"
#include "engine/render/Png.h"

namespace engine {

CanvasFit FitCanvas(Vec2 output) {
  CanvasFit f;
  f.size = output;
  if (output.x <= 0 || output.y <= 0) {
    f.scale = 0;
    return f;
  }
  f.scale = std::min(output.x / kCanvasWidth, output.y / kCanvasHeight);
  f.offset = {(output.x - kCanvasWidth * f.scale) * 0.5f, (output.y - kCanvasHeight * f.scale) * 0.5f};
  return f;
}

namespace {

// The canvas area in whole output pixels; bars and clips snap to it.
SDL_Rect CanvasPixels(const CanvasFit& f) {
  int x0 = static_cast<int>(std::lround(f.offset.x)), y0 = static_cast<int>(std::lround(f.offset.y));
  int x1 = static_cast<int>(std::lround(f.offset.x + kCanvasWidth * f.scale));
  int y1 = static_cast<int>(std::lround(f.offset.y + kCanvasHeight * f.scale));
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

uint8_t Byte(float v) { return static_cast<uint8_t>(Clamp01(v) * 255.0f + 0.5f); }

}  // namespace

std::unique_ptr<SdlRenderer> SdlRenderer::Create(const Options& o) {
  std::unique_ptr<SdlRenderer> r(new SdlRenderer());
  const int w = std::max(1, o.width), h = std::max(1, o.height);
  if (o.headless) {
    // No display: a driver that needs none, unless the environment already picked one, so
    // whatever starts SDL video later in this process stays off the desktop too.
    if (!std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    // The surface renderer itself needs no subsystem.
    if (o.headlessVideo) {
      r->videoInit_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
      if (!r->videoInit_)
        LogWarning(Format("SdlRenderer: no video subsystem ({0}); drawing offscreen anyway", SDL_GetError()));
    }
    r->surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!r->surface_) {
      LogError(Format("SdlRenderer: cannot create an offscreen surface: {0}", SDL_GetError()));
      return nullptr;
    }
    r->renderer_ = SDL_CreateSoftwareRenderer(r->surface_);
  } else {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      LogError(Format("SdlRenderer: cannot start SDL video: {0}", SDL_GetError()));
      return nullptr;
    }
    r->videoInit_ = true;
    Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI | (o.resizable ? SDL_WINDOW_RESIZABLE : 0);
    r->window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!r->window_) {
      LogError(Format("SdlRenderer: cannot open a window: {0}", SDL_GetError()));
      return nullptr;
    }
    r->renderer_ = SDL_CreateRenderer(r->window_, -1, SDL_RENDERER_ACCELERATED | (o.vsync ? SDL_RENDERER_PRESENTVSYNC : 0));
    if (!r->renderer_) r->renderer_ = SDL_CreateRenderer(r->window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!r->renderer_) {
    LogError(Format("SdlRenderer: cannot create a renderer: {0}", SDL_GetError()));
    return nullptr;
  }
  SDL_SetRenderDrawBlendMode(r->renderer_, SDL_BLENDMODE_BLEND);
  return r;
}

SdlRenderer::~SdlRenderer() {
  for (SDL_Texture* t : textures_)
    if (t) SDL_DestroyTexture(t);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (surface_) SDL_FreeSurface(surface_);
  if (window_) SDL_DestroyWindow(window_);
  if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// ---- textures

TextureId SdlRenderer::CreateTexture(int width, int height, const uint8_t* rgba, bool smooth) {
  if (width <= 0 || height <= 0 || !rgba) return kNoTexture;
  SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width, height);
  if (!t) {
    LogError(Format("SdlRenderer: cannot create a {0}x{1} texture: {2}", width, height, SDL_GetError()));
    return kNoTexture;
  }
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  SDL_UpdateTexture(t, nullptr, rgba, width * 4);
  for (size_t k = 0; k < textures_.size(); ++k) {
    if (!textures_[k]) {
      textures_[k] = t;
      return static_cast<TextureId>(k + 1);
    }
  }
  textures_.push_back(t);
  return static_cast<TextureId>(textures_.size());
}

SDL_Texture* SdlRenderer::Lookup(TextureId id) const {
  if (id == kNoTexture || id > textures_.size()) return nullptr;
  return textures_[id - 1];
}

bool SdlRenderer::UpdateTexture(TextureId id, const uint8_t* rgba) {
  SDL_Texture* t = Lookup(id);
  if (!t || !rgba) return false;
  int w = 0, h = 0;
  SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
  return SDL_UpdateTexture(t, nullptr, rgba, w * 4) == 0;
}

void SdlRenderer::DestroyTexture(TextureId id) {
  if (SDL_Texture* t = Lookup(id)) {
    SDL_DestroyTexture(t);
    textures_[id - 1] = nullptr;
  }
}

bool SdlRenderer::UploadFont(FontAtlas& font) {
  if (!font.loaded()) return false;
  if (font.textureId() != kNoTexture && Lookup(font.textureId())) DestroyTexture(font.textureId());
  std::vector<uint8_t> rgba = font.ToRgba();
  TextureId id = CreateTexture(font.width(), font.height(), rgba.data(), true);
  font.setTextureId(id);
  return id != kNoTexture;
}

// ---- frame

void SdlRenderer::BeginFrame(Color background) {
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_Rect canvas = CanvasPixels(Fit());
  SDL_SetRenderDrawColor(renderer_, Byte(background.r), Byte(background.g), Byte(background.b), 255);
  SDL_RenderFillRect(renderer_, &canvas);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void SdlRenderer::Submit(const DrawList& list) {
  const auto& vtx = list.vertices();
  const auto& idx = list.indices();
  if (vtx.empty() || idx.empty()) return;
  const CanvasFit f = Fit();
  if (f.scale <= 0) return;
  const SDL_Rect canvas = CanvasPixels(f);

  // Canvas (y up) to output pixels (y down).
  xy_.resize(vtx.size() * 2);
  for (size_t k = 0; k < vtx.size(); ++k) {
    xy_[2 * k] = f.offset.x + vtx[k].pos.x * f.scale;
    xy_[2 * k + 1] = f.offset.y + (kCanvasHeight - vtx[k].pos.y) * f.scale;
  }
  static_assert(sizeof(ColorU8) == sizeof(SDL_Color));
  const auto* colors = reinterpret_cast<const SDL_Color*>(&vtx[0].col);
  const float* uvs = &vtx[0].uv.x;
  const int n = static_cast<int>(vtx.size());
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);

  for (const DrawCmd& cmd : list.commands()) {
    if (cmd.indexCount == 0) continue;
    SDL_Texture* tex = nullptr;
    if (cmd.texture != kNoTexture) {
      tex = Lookup(cmd.texture);
      if (!tex) continue;  // a texture that is gone draws nothing rather than boxes
    }
    const float l = f.offset.x + cmd.clip.x * f.scale;
    const float r = f.offset.x + (cmd.clip.x + cmd.clip.width) * f.scale;
    const float t = f.offset.y + (kCanvasHeight - cmd.clip.y - cmd.clip.height) * f.scale;
    const float b = f.offset.y + (kCanvasHeight - cmd.clip.y) * f.scale;
    SDL_Rect clip{static_cast<int>(std::lround(l)), static_cast<int>(std::lround(t)), 0, 0};
    clip.w = static_cast<int>(std::lround(r)) - clip.x;
    clip.h = static_cast<int>(std::lround(b)) - clip.y;
    SDL_Rect visible;
    if (!SDL_IntersectRect(&clip, &canvas, &visible)) continue;
    SDL_RenderSetClipRect(renderer_, &visible);
    SDL_RenderGeometryRaw(renderer_, tex, xy_.data(), 2 * sizeof(float), colors, sizeof(DrawVert),
                          tex ? uvs : nullptr, sizeof(DrawVert), n, idx.data() + cmd.indexOffset,
                          static_cast<int>(cmd.indexCount), sizeof(uint32_t));
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
}

void SdlRenderer::Present() {
  if (window_) SDL_RenderPresent(renderer_);
}

// ---- output and mapping

Vec2 SdlRenderer::OutputSize() const {
  int w = 0, h = 0;
  if (surface_) {
    w = surface_->w;
    h = surface_->h;
  } else if (renderer_) {
    SDL_GetRendererOutputSize(renderer_, &w, &h);
  }
  return {static_cast<float>(w), static_cast<float>(h)};
}

Vec2 SdlRenderer::WindowSize() const {
  if (!window_) return OutputSize();
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return {static_cast<float>(w), static_cast<float>(h)};
}

Vec2 SdlRenderer::WindowToCanvas(Vec2 p) const {
  const Vec2 out = OutputSize(), win = WindowSize();
  const CanvasFit f = FitCanvas(out);
  if (f.scale <= 0 || win.x <= 0 || win.y <= 0) return {0, 0};
  Vec2 px{p.x * out.x / win.x, p.y * out.y / win.y};  // high-DPI windows have more pixels than points
  return {(px.x - f.offset.x) / f.scale, kCanvasHeight - (px.y - f.offset.y) / f.scale};
}

Vec2 SdlRenderer::CanvasToWindow(Vec2 c) const {
  const Vec2 out = OutputSize(), win = WindowSize();
  const CanvasFit f = FitCanvas(out);
  if (out.x <= 0 || out.y <= 0) return {0, 0};
  Vec2 px{f.offset.x + c.x * f.scale, f.offset.y + (kCanvasHeight - c.y) * f.scale};
  return {px.x * win.x / out.x, px.y * win.y / out.y};
}

// ---- pixels

bool SdlRenderer::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) const {
  Vec2 out = OutputSize();
  width = static_cast<int>(out.x);
  height = static_cast<int>(out.y);
  if (width <= 0 || height <= 0) return false;
  rgba.resize(static_cast<size_t>(width) * height * 4);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), width * 4) != 0) {
    LogError(Format("SdlRenderer: cannot read pixels: {0}", SDL_GetError()));
    return false;
  }
  // A window's back buffer may carry any alpha; a frame on screen is opaque.
  for (size_t k = 3; k < rgba.size(); k += 4) rgba[k] = 255;
  return true;
}

bool SdlRenderer::SaveScreenshot(const std::string& path) const {
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  if (!ReadPixels(rgba, w, h)) return false;
  if (!WritePng(path, w, h, rgba.data())) {
    LogError(Format("SdlRenderer: cannot write screenshot {0}", path));
    return false;
  }
  return true;
}

}  // namespace engine
