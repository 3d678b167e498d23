/*
 * Draws draw lists through SDL's 2D renderer, into a window or, headless, into an offscreen
 * surface. A whole frame goes BeginFrame, Submit, Present; where the last frame is kept,
 * RedrawDamage can stand in for the first two and repaint just the changed boxes. The kept frame
 * lives either in the window's own back buffer or in the texture kept_, which is then the render
 * target between frames. Vertices are first mapped to output pixels in the shared buffer xy_,
 * which the drawing, widening and copying steps read, so it has to be filled from the same list
 * and fit before they run.
 */
#include "engine/render/SdlRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/render/Damage.h"
#include "engine/render/FontAtlas.h"
#include "engine/render/GlPictureCopy.h"
#include "engine/render/Png.h"

namespace engine {

namespace {

// Bottom-left pixel rectangles to SDL's top-down ones.
SDL_Rect TopDown(const CanvasFit::Pixels& p, float outputHeight) {
  // The flip uses the rectangle's top edge: in an output 600 high, y 100 and height 50 give 600 -
  // 100 - 50 = 450.
  return {p.x, static_cast<int>(outputHeight) - p.y - p.height, p.width, p.height};
}

// Adding a half before the cast rounds to the nearest step: 0.5 becomes 127.5 + 0.5 = 128.
uint8_t Byte(float v) { return static_cast<uint8_t>(Clamp01(v) * 255.0f + 0.5f); }

}  // namespace

// Gives null when no surface, window or renderer can be had. The half-built object is already
// owned by `r`, so an early return leaves the cleanup to the destructor, which tests each handle.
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
    // Without an accelerated renderer the window still works with SDL's software one;
    // softwareRaster_ below records which it became.
    if (!r->renderer_) r->renderer_ = SDL_CreateRenderer(r->window_, -1, SDL_RENDERER_SOFTWARE);
    SDL_RendererInfo info;
    // Keeping a frame may need a texture to draw into, so a renderer without target textures turns
    // it off from the start.
    r->keepFrame_ = o.keepFrame && r->renderer_ && SDL_GetRendererInfo(r->renderer_, &info) == 0 &&
                    (info.flags & SDL_RENDERER_TARGETTEXTURE);
    // The probe shows a few frames of its own in the window, so it runs here, before there is a
    // picture to disturb.
    r->backKept_ = r->keepFrame_ && r->ProbeBackBufferKept();
    // Pictures are copied straight into the frame only where the back buffer itself is the kept
    // frame; otherwise copy_ stays null and its users skip it.
    if (r->backKept_ && o.copyPictures) r->copy_ = GlPictureCopy::Create(r->renderer_);
  }
  if (!r->renderer_) {
    LogError(Format("SdlRenderer: cannot create a renderer: {0}", SDL_GetError()));
    return nullptr;
  }
  SDL_SetRenderDrawBlendMode(r->renderer_, SDL_BLENDMODE_BLEND);
  SDL_RendererInfo info;
  // Decides whether RedrawDamage must widen its boxes. A surface means SDL's software renderer was
  // made above, so there is nothing to ask.
  r->softwareRaster_ = r->surface_ || (SDL_GetRendererInfo(r->renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE));
  return r;
}

// The order is fixed: textures belong to the renderer and go before it, and the renderer goes
// before the surface or window it draws to. The video subsystem is given back only if this object
// started it, since SDL counts the starts.
SdlRenderer::~SdlRenderer() {
  copy_.reset();  // before its context goes
  if (kept_) SDL_DestroyTexture(kept_);
  textures_.ForEach([](SDL_Texture* t) { SDL_DestroyTexture(t); });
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
  // Opaque pictures need no blending, which saves a read of every pixel they cover (Submit
  // blends them when a tint makes them see-through).
  bool opaque = true;
  // Starts at the first alpha byte and steps a pixel at a time; one value below 255 ends the scan
  // and makes the texture a blended one.
  for (size_t k = 3; opaque && k < static_cast<size_t>(width) * height * 4; k += 4) opaque = rgba[k] == 255;
  SDL_SetTextureBlendMode(t, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  SDL_UpdateTexture(t, nullptr, rgba, width * 4);
  const TextureId id = textures_.Add(t);
  // Without a slot in the table nothing would own the texture, so it is freed at once.
  if (id == kNoTexture) SDL_DestroyTexture(t);
  if (copy_) copy_->Add(id, width, height, rgba);
  return id;
}

// The size is asked of the texture itself, so `rgba` must hold as many tightly packed rows as it
// was created with. An id that is not in the table gives false.
bool SdlRenderer::UpdateTexture(TextureId id, const uint8_t* rgba) {
  SDL_Texture* t = Lookup(id);
  if (!t || !rgba) return false;
  int w = 0, h = 0;
  SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
  if (copy_) copy_->Add(id, w, h, rgba);
  return SDL_UpdateTexture(t, nullptr, rgba, w * 4) == 0;
}

void SdlRenderer::DestroyTexture(TextureId id) {
  if (copy_) copy_->Remove(id);
  if (SDL_Texture* t = textures_.Remove(id)) SDL_DestroyTexture(t);
}

bool SdlRenderer::UploadFont(FontAtlas& font) {
  if (!font.loaded()) return false;
  // Uploading again replaces the earlier atlas texture. The id is then cleared, so a failure
  // further down leaves the font with no texture rather than a dead id.
  if (font.textureId() != kNoTexture && Lookup(font.textureId())) DestroyTexture(font.textureId());
  font.setTextureId(kNoTexture);
  const int w = font.width(), h = font.height();
  // Written straight into the texture's own pixels: the atlas is megabytes, and a copy of it
  // as RGBA first doubled what a start spent on it.
  SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, w, h);
  if (!t) {
    LogError(Format("SdlRenderer: cannot create a {0}x{1} texture: {2}", w, h, SDL_GetError()));
    return false;
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(t, nullptr, &pixels, &pitch) != 0) {
    SDL_DestroyTexture(t);
    return false;
  }
  const uint8_t* coverage = font.pixels().data();
  for (int y = 0; y < h; ++y) {
    // SDL may pad the rows of a locked texture, so they are stepped by `pitch`, while the atlas
    // holds one byte a pixel without gaps.
    auto* row = reinterpret_cast<uint8_t*>(static_cast<char*>(pixels) + static_cast<ptrdiff_t>(pitch) * y);
    const uint8_t* in = coverage + static_cast<size_t>(w) * y;
    for (int x = 0; x < w; ++x) {
      // White with the coverage as alpha: the vertex colour multiplies it, so one atlas serves
      // text of any colour.
      row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = 255;
      row[4 * x + 3] = in[x];
    }
  }
  SDL_UnlockTexture(t);
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  const TextureId id = textures_.Add(t);
  if (id == kNoTexture) {
    SDL_DestroyTexture(t);
    return false;
  }
  font.setTextureId(id);
  return true;
}

// ---- frame

// A back buffer that still holds the frame after it was shown (a software GL that copies it
// out, as on an X server without direct rendering) is kept frame enough: no texture, and no
// copy of it every frame. Three nearly black frames tell it from buffers swapped in turn.
bool SdlRenderer::ProbeBackBufferKept() {
  // Each frame has its own blue, so an older one is recognised. With three buffers in turn, the
  // read after the third frame would find the first one's 1 instead of 3; with two, the read after
  // the second would find 1 instead of 2.
  for (Uint8 blue = 1; blue <= 3; ++blue) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, blue, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
    const SDL_Rect at{0, 0, 1, 1};
    uint8_t px[4] = {};
    if (SDL_RenderReadPixels(renderer_, &at, SDL_PIXELFORMAT_RGBA32, px, 4) != 0 || px[2] != blue) return false;
  }
  return true;
}

// Makes sure drawing goes to the frame that is kept, creating or resizing kept_ on the way, and
// tells whether there is one. A new texture holds no frame yet, so after a change of size a whole
// frame has to be drawn before damage can be redrawn on it.
bool SdlRenderer::TargetKept() {
  if (!keepFrame_ || surface_) return false;
  if (backKept_) return true;
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(window_, &w, &h);
  if (kept_ && (w != keptW_ || h != keptH_)) {
    // The old texture may be the current target, so the renderer is turned away from it before it
    // is destroyed.
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_DestroyTexture(kept_);
    kept_ = nullptr;
  }
  if (!kept_) {
    kept_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!kept_) {
      LogWarning(Format("SdlRenderer: no kept frame ({0}); drawing whole frames", SDL_GetError()));
      // Switched off for good, so the failure is not tried and logged again each frame; OutputSize
      // then asks the renderer instead of the window.
      keepFrame_ = false;
      return false;
    }
    keptW_ = w;
    keptH_ = h;
    // Shown pixel for pixel.
    SDL_SetTextureScaleMode(kept_, SDL_ScaleModeNearest);
    SDL_SetTextureBlendMode(kept_, SDL_BLENDMODE_NONE);
  }
  if (SDL_GetRenderTarget(renderer_) != kept_) SDL_SetRenderTarget(renderer_, kept_);
  return true;
}

void SdlRenderer::BeginFrame(Color background) {
  TargetKept();
  // Fills obey the clip, so one left from earlier drawing would cut the bars.
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  // A clear is far cheaper than a fill: clear to the canvas colour, then paint the bars.
  SDL_SetRenderDrawColor(renderer_, Byte(background.r), Byte(background.g), Byte(background.b), 255);
  SDL_RenderClear(renderer_);
  const CanvasFit f = Fit();
  const SDL_Rect canvas = TopDown(f.CanvasPixels(), f.size.y);
  const int w = static_cast<int>(f.size.x), h = static_cast<int>(f.size.y);
  // Top, bottom, left and right; the side bars are only as high as the canvas, so none overlap.
  // With a canvas 800 wide at x 100 in an output of 1000 x 600 and of full height, the first two
  // have height 0 and are skipped, and the sides cover 0 to 100 and 900 to 1000.
  const SDL_Rect bars[4] = {{0, 0, w, canvas.y},
                            {0, canvas.y + canvas.h, w, h - canvas.y - canvas.h},
                            {0, canvas.y, canvas.x, canvas.h},
                            {canvas.x + canvas.w, canvas.y, w - canvas.x - canvas.w, canvas.h}};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  for (const SDL_Rect& bar : bars)
    if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(renderer_, &bar);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

// The canvas is also the outer clip, so shapes that reach past it do not paint over the bars.
void SdlRenderer::Submit(const DrawList& list) {
  const CanvasFit f = Fit();
  SubmitMapped(list, f, f.CanvasPixels());
}

// Fills xy_ with an x, y pair for each vertex, at the vertex's own index, so the list's indices
// work on it unchanged. Another call overwrites it: a DrawToPixels between mapping a list and
// drawing it would leave the wrong positions.
void SdlRenderer::MapVertices(const DrawList& list, const CanvasFit& f) {
  const auto& vtx = list.vertices();
  // Canvas (y up) to output pixels (y down).
  xy_.resize(vtx.size() * 2);
  for (size_t k = 0; k < vtx.size(); ++k) {
    const Vec2 p = f.CanvasToTopDown(vtx[k].pos);
    xy_[2 * k] = p.x;
    xy_[2 * k + 1] = p.y;
  }
}

// Draws `count` indices with the texture and clip of `cmd`, kept inside `bounds`. Needs xy_ mapped
// from this list. The indices may be the command's own or a selection of them, as RedrawDamage
// passes. The clip stays set afterwards; callers drop it when they are done.
void SdlRenderer::DrawRun(const DrawList& list, const DrawCmd& cmd, const uint32_t* indices, uint32_t count,
                          const CanvasFit& f, const SDL_Rect& bounds) {
  if (count == 0) return;
  const auto& vtx = list.vertices();
  SDL_Texture* tex = nullptr;
  if (cmd.texture != kNoTexture) {
    tex = Lookup(cmd.texture);
    if (!tex) return;  // a texture that is gone draws nothing rather than boxes
  }
  const SDL_Rect clip = TopDown(f.RectPixels(cmd.clip), f.size.y);
  SDL_Rect visible;
  if (!SDL_IntersectRect(&clip, &bounds, &visible)) return;
  SDL_RenderSetClipRect(renderer_, &visible);
  SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
  bool seeThrough = false;
  if (tex && SDL_GetTextureBlendMode(tex, &mode) == 0 && mode == SDL_BLENDMODE_NONE) {
    // A texture set to no blending would overwrite what lies below even where a vertex is faded,
    // so one alpha under 255 in the run is enough to turn blending on for this draw.
    for (uint32_t k = 0; !seeThrough && k < count; ++k) seeThrough = vtx[indices[k]].col.a < 255;
    if (seeThrough) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  }
  static_assert(sizeof(ColorU8) == sizeof(SDL_Color));
  // Colours and texture coordinates are read in place, stepping a whole DrawVert, while positions
  // come from xy_. The vertex count is the whole list's, because the indices count from its start.
  const auto* colors = reinterpret_cast<const SDL_Color*>(&vtx[0].col);
  SDL_RenderGeometryRaw(renderer_, tex, xy_.data(), 2 * sizeof(float), colors, sizeof(DrawVert),
                        tex ? &vtx[0].uv.x : nullptr, sizeof(DrawVert), static_cast<int>(vtx.size()), indices,
                        static_cast<int>(count), sizeof(uint32_t));
  // SDL notes the blend mode when the geometry is queued, so it can be put back right away.
  if (seeThrough) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
}

// The shared path of Submit and DrawToPixels. An empty list returns early, which DrawRun relies on
// when it takes the address of the first vertex.
void SdlRenderer::SubmitMapped(const DrawList& list, const CanvasFit& f, const CanvasFit::Pixels& bounds) {
  const auto& vtx = list.vertices();
  const auto& idx = list.indices();
  if (vtx.empty() || idx.empty() || f.scale <= 0) return;
  const SDL_Rect canvas = TopDown(bounds, f.size.y);
  MapVertices(list, f);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  for (const DrawCmd& cmd : list.commands())
    DrawRun(list, cmd, idx.data() + cmd.indexOffset, cmd.indexCount, f, canvas);
  SDL_RenderSetClipRect(renderer_, nullptr);
}

// SDL's software renderer samples a picture at other points when a clip cuts it, unless it
// is copied pixel for pixel without filtering: a box never cuts through any other picture.
void SdlRenderer::WidenOverScaledPictures(const DrawList& list, const DamageTracker& damage) {
  const auto& vtx = list.vertices();
  const auto& idx = list.indices();
  const auto& cmds = list.commands();
  // Edges that only touch do not count: a box from 0 to 10 and one starting at 10 share no pixel.
  auto overlaps = [](const DamageTracker::Box& a, const DamageTracker::Box& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
  };
  for (DamageTracker::Box& box : boxes_) {
    // A widened box may now cut a picture it did not reach before, so the parts are gone through
    // again until nothing changes. This ends, because a part that was taken in lies wholly inside
    // from then on and is skipped.
    for (bool grew = true; grew;) {
      grew = false;
      for (const DamageTracker::Part& part : damage.parts()) {
        const DamageTracker::Box& b = part.box;
        if (!overlaps(b, box)) continue;
        if (b.x >= box.x && b.y >= box.y && b.x + b.width <= box.x + box.width && b.y + b.height <= box.y + box.height)
          continue;
        SDL_Texture* tex = part.command < cmds.size() ? Lookup(cmds[part.command].texture) : nullptr;
        if (!tex) continue;
        int tw = 0, th = 0;
        SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
        // The extent of the part on screen and in its texture. xy_ runs top-down while the boxes
        // run bottom-up, but only lengths and whole-pixel positions are taken from it, so the two
        // need no conversion.
        float x0 = INFINITY, x1 = -INFINITY, u0 = INFINITY, u1 = -INFINITY;
        float y0 = INFINITY, y1 = -INFINITY, v0 = INFINITY, v1 = -INFINITY;
        for (uint32_t k = part.first; k < part.first + part.count; ++k) {
          const uint32_t v = idx[k];
          x0 = std::min(x0, xy_[2 * v]);
          x1 = std::max(x1, xy_[2 * v]);
          y0 = std::min(y0, xy_[2 * v + 1]);
          y1 = std::max(y1, xy_[2 * v + 1]);
          u0 = std::min(u0, vtx[v].uv.x);
          u1 = std::max(u1, vtx[v].uv.x);
          v0 = std::min(v0, vtx[v].uv.y);
          v1 = std::max(v1, vtx[v].uv.y);
        }
        // Whole pixels, unscaled: an exact copy however it is cut.
        auto whole = [](float p) { return std::fabs(p - std::round(p)) < 0.01f; };
        // As many pixels as texels: a quad 32 pixels wide that shows u from 0 to 0.5 of a 64-texel
        // texture passes, as 0.5 * 64 = 32. It must also start on a whole pixel.
        const bool oneToOne = std::fabs((x1 - x0) - (u1 - u0) * static_cast<float>(tw)) < 0.01f &&
                              std::fabs((y1 - y0) - (v1 - v0) * static_cast<float>(th)) < 0.01f && whole(x0) &&
                              whole(y0);
        // Starts as linear, so a mode that cannot be read counts as filtered and the box is
        // widened.
        SDL_ScaleMode mode = SDL_ScaleModeLinear;
        SDL_GetTextureScaleMode(tex, &mode);
        if (oneToOne && mode == SDL_ScaleModeNearest) continue;
        // The smallest box around both: 10 to 20 and 15 to 35 become 10 to 35, a width of 25.
        const int nx0 = std::min(box.x, b.x), ny0 = std::min(box.y, b.y);
        const int nx1 = std::max(box.x + box.width, b.x + b.width), ny1 = std::max(box.y + box.height, b.y + b.height);
        box = {nx0, ny0, nx1 - nx0, ny1 - ny0};
        grew = true;
      }
    }
  }
}

size_t SdlRenderer::CopyPictureUnder(const DrawList& list, const DamageTracker& damage, const DamageTracker::Box& box,
                                     const SDL_Rect& r, const CanvasFit& f) {
  const auto& parts = damage.parts();
  // The first part in drawing order that reaches the box is the lowest one there, so it alone can
  // take the place of the clear; a later one would hide what belongs beneath it.
  auto p = std::find_if(parts.begin(), parts.end(), [&](const DamageTracker::Part& part) {
    const DamageTracker::Box& b = part.box;
    return b.x < box.x + box.width && box.x < b.x + b.width && b.y < box.y + box.height && box.y < b.y + b.height;
  });
  // Six indices are the two triangles of one quad. The largest size_t stands for "nothing copied",
  // which no part index reaches.
  if (p == parts.end() || p->count != 6 || p->command >= list.commands().size()) return static_cast<size_t>(-1);
  const DrawCmd& cmd = list.commands()[p->command];
  const SDL_Rect clip = TopDown(f.RectPixels(cmd.clip), f.size.y);
  SDL_Rect within;
  // The command's clip must contain the whole box: the caller skips the clear after a copy, so an
  // uncovered strip would keep last frame's pixels. CopyQuad comes last because it does the
  // copying, and it may still decline.
  if (!SDL_IntersectRect(&clip, &r, &within) || !SDL_RectEquals(&within, &r) ||
      !copy_->CopyQuad(cmd.texture, list.vertices().data(), list.indices().data() + p->first, xy_.data(), r.x, r.y,
                       r.w, r.h, static_cast<int>(f.size.y)))
    return static_cast<size_t>(-1);
  copiedPixels_ += int64_t{r.w} * r.h;
  return static_cast<size_t>(p - parts.begin());
}

// Repaints each damaged box from the background up, clipped to that box, and leaves the rest of
// the kept frame alone. Boxes may overlap, also through widening: the later one clears its area
// and draws all of it again, so nothing is blended twice.
void SdlRenderer::RedrawDamage(const DrawList& list, const DamageTracker& damage, Color background) {
  TargetKept();
  const CanvasFit f = Fit();
  const auto& idx = list.indices();
  const auto& cmds = list.commands();
  const auto& parts = damage.parts();
  // Mapped once for all boxes, and before the widening and copying below, which read the
  // positions.
  if (f.scale > 0 && !list.vertices().empty()) MapVertices(list, f);
  boxes_.assign(damage.boxes().begin(), damage.boxes().end());
  if (softwareRaster_) WidenOverScaledPictures(list, damage);
  for (const DamageTracker::Box& box : boxes_) {
    const SDL_Rect r = TopDown(box, f.size.y);
    // A backdrop that covers the box is copied in (it would cover the clear and be drawn
    // whole over it anyway).
    const size_t copied = copy_ && f.scale > 0 ? CopyPictureUnder(list, damage, box, r, f) : static_cast<size_t>(-1);
    SDL_RenderSetClipRect(renderer_, &r);
    // Without a fresh base, see-through shapes would be blended over their own last picture and
    // grow denser with each redraw.
    if (copied == static_cast<size_t>(-1)) {
      SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
      SDL_SetRenderDrawColor(renderer_, Byte(background.r), Byte(background.g), Byte(background.b), 255);
      SDL_RenderFillRect(renderer_, &r);
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    // A canvas with no scale has nothing to draw, so the boxes are only cleared.
    if (f.scale <= 0) continue;
    // The parts that reach into the box, a command at a time, in drawing order.
    for (size_t p = 0; p < parts.size();) {
      // Neighbouring parts of one command are gathered into a single run, which costs one draw
      // call per command and box and keeps the drawing order. A command with no part in this box
      // leaves the run empty, and DrawRun returns at once.
      const uint32_t c = parts[p].command;
      runIndices_.clear();
      for (; p < parts.size() && parts[p].command == c; ++p) {
        if (p == copied) continue;
        const DamageTracker::Part& part = parts[p];
        const DamageTracker::Box& b = part.box;
        if (b.x >= box.x + box.width || box.x >= b.x + b.width || b.y >= box.y + box.height || box.y >= b.y + b.height)
          continue;
        runIndices_.insert(runIndices_.end(), idx.begin() + part.first, idx.begin() + part.first + part.count);
      }
      if (c < cmds.size()) DrawRun(list, cmds[c], runIndices_.data(), static_cast<uint32_t>(runIndices_.size()), f, r);
    }
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
}

bool SdlRenderer::DrawToPixels(const DrawList& list, Vec2 origin, float pixelScale, int width, int height,
                               std::vector<uint8_t>& rgba) {
  if (width <= 0 || height <= 0 || pixelScale <= 0) return false;
  SDL_Texture* target =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, width, height);
  if (!target) return false;
  // The target may be the kept frame or the window, so it is remembered and put back below, also
  // when switching fails.
  SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
  bool ok = SDL_SetRenderTarget(renderer_, target) == 0;
  if (ok) {
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
    // For example, half-transparent red, 255, 0, 0 with alpha 128, ends up as about 128, 0, 0 with
    // alpha 128.
    const CanvasFit f = CanvasFit::Picture(origin, pixelScale, width, height);
    // Blending onto transparent black leaves premultiplied colours: what the cache wants.
    SubmitMapped(list, f, {0, 0, width, height});
    rgba.resize(static_cast<size_t>(width) * height * 4);
    // Read while the picture is still the target, since SDL reads from whatever is being drawn to.
    ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), width * 4) == 0;
  }
  SDL_SetRenderTarget(renderer_, previous);
  SDL_DestroyTexture(target);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  return ok;
}

void SdlRenderer::Present() {
  if (!window_) return;
  // The kept texture is copied to the window and then made the target again, so the next redraw
  // lands on it. Where the back buffer itself is kept, or no frame is, the plain present below is
  // enough.
  if (kept_ && SDL_GetRenderTarget(renderer_) == kept_) {
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_RenderCopy(renderer_, kept_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
    SDL_SetRenderTarget(renderer_, kept_);
    return;
  }
  SDL_RenderPresent(renderer_);
}

// ---- output and mapping

Vec2 SdlRenderer::OutputSize() const {
  // Both stay 0 when there is nothing to ask, which the mapping functions check for before they
  // divide.
  int w = 0, h = 0;
  if (surface_) {
    w = surface_->w;
    h = surface_->h;
  } else if (keepFrame_ && window_) {
    SDL_GetWindowSizeInPixels(window_, &w, &h);  // the renderer would give the kept texture's size
  } else if (renderer_) {
    SDL_GetRendererOutputSize(renderer_, &w, &h);
  }
  return {static_cast<float>(w), static_cast<float>(h)};
}

Vec2 SdlRenderer::WindowSize() const {
  // Headless there are no window points apart from pixels, so the output's size is used and the
  // mapping scales by 1.
  if (!window_) return OutputSize();
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return {static_cast<float>(w), static_cast<float>(h)};
}

Vec2 SdlRenderer::WindowToCanvas(Vec2 p) const {
  // Points are scaled to output pixels first, then mapped to the canvas: in a window 800 points
  // wide with 1600 pixels, x 100 becomes pixel 200.
  const Vec2 out = OutputSize(), win = WindowSize();
  const CanvasFit f = CanvasFit::Into(out);
  if (f.scale <= 0 || win.x <= 0 || win.y <= 0) return {0, 0};
  // High-DPI windows have more pixels than points.
  return f.TopDownToCanvas({p.x * out.x / win.x, p.y * out.y / win.y});
}

Vec2 SdlRenderer::CanvasToWindow(Vec2 c) const {
  const Vec2 out = OutputSize(), win = WindowSize();
  const CanvasFit f = CanvasFit::Into(out);
  // The way back divides by the output's size, so that is what must not be zero here.
  if (out.x <= 0 || out.y <= 0) return {0, 0};
  const Vec2 px = f.CanvasToTopDown(c);
  return {px.x * win.x / out.x, px.y * win.y / out.y};
}

// ---- pixels

bool SdlRenderer::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) const {
  // Reads the current target: the kept texture where there is one, otherwise the back buffer. A
  // back buffer that is not kept has no defined content after Present, so read it before the frame
  // is shown.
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
  // The shifts below fit this one pixel format, and a surface that needs locking has no usable
  // pixels until it is locked; both of those take the general path further down.
  if (surface_ && surface_->format->format == SDL_PIXELFORMAT_ARGB8888 && !SDL_MUSTLOCK(surface_)) {
    // Straight from the offscreen surface, a row at a time: no copy of the whole frame.
    SDL_RenderFlush(renderer_);
    // SDL queues its drawing, so the surface holds the finished frame only after the flush.
    const auto* pixels = static_cast<const uint8_t*>(surface_->pixels);
    const int pitch = surface_->pitch;
    std::string why;
    const bool ok = WritePngRows(path, surface_->w, surface_->h, [&](int y, uint8_t* out) {
      const auto* in = reinterpret_cast<const uint32_t*>(pixels + static_cast<size_t>(pitch) * y);
      for (int x = 0; x < surface_->w; ++x) {
        const uint32_t p = in[x];
        // The pixel is one 32-bit value with alpha on top: 0xFF112233 gives 0x11, 0x22 and 0x33,
        // the casts dropping the higher bits.
        out[4 * x] = static_cast<uint8_t>(p >> 16);
        out[4 * x + 1] = static_cast<uint8_t>(p >> 8);
        out[4 * x + 2] = static_cast<uint8_t>(p);
        out[4 * x + 3] = 255;  // a frame on screen is opaque
      }
    }, &why);
    if (!ok) LogError(Format("SdlRenderer: cannot write screenshot {0}: {1}", path, why));
    return ok;
  }
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  // A window's frame has to be fetched whole from the renderer; ReadPixels logs its own failure
  // and sets the alpha to opaque.
  if (!ReadPixels(rgba, w, h)) return false;
  std::string why;
  if (!WritePng(path, w, h, rgba.data(), &why)) {
    LogError(Format("SdlRenderer: cannot write screenshot {0}: {1}", path, why));
    return false;
  }
  return true;
}

}  // namespace engine
