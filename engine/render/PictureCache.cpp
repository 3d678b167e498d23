#include "engine/render/PictureCache.h"

#include <algorithm>
#include <cmath>

#include "engine/render/RenderBackend.h"

namespace engine {

namespace {

// Big enough that a picture is never cut where the canvas ends.
constexpr Rect kAnywhere{-1e6f, -1e6f, 2e6f, 2e6f};

}  // namespace

PictureCache::PictureCache(RenderBackend& backend) : backend_(backend) {}

PictureCache::~PictureCache() { Clear(); }

void PictureCache::Clear() {
  for (Entry& e : entries_)
    if (e.texture != kNoTexture) backend_.DestroyTexture(e.texture);
  entries_.clear();
  for (Group& g : groups_)
    if (g.picture.texture != kNoTexture) backend_.DestroyTexture(g.picture.texture);
  groups_.clear();
}

size_t PictureCache::textureCount() const {
  return static_cast<size_t>(
      std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.texture != kNoTexture; }) +
      std::count_if(groups_.begin(), groups_.end(), [](const Group& g) { return g.picture.texture != kNoTexture; }));
}

bool PictureCache::CutsBakedPictures() const { return backend_.BakesOnGpu(); }

void PictureCache::EndFrame() {
  ++frame_;
  std::erase_if(entries_, [this](const Entry& e) {
    if (frame_ - e.lastUsed <= kKeepFrames) return false;
    if (e.texture != kNoTexture) backend_.DestroyTexture(e.texture);
    return true;
  });
  std::erase_if(groups_, [this](const Group& g) {
    if (frame_ - g.lastUsed <= kKeepFrames) return false;
    if (g.picture.texture != kNoTexture) backend_.DestroyTexture(g.picture.texture);
    return true;
  });
}

// Paints the picture alone at its phase and keeps its pixels as a texture.
void PictureCache::StartScratch(float scale, const FontAtlas* font) {
  scratch_.Clear();
  scratch_.SetPixelScale(scale);
  scratch_.SetFont(font);
  scratch_.PushClipRect(kAnywhere, false);
}

bool PictureCache::Bake(Entry& e, const SpritePaint& p, const FontAtlas* font, int baseX, int baseY, bool smooth) {
  StartScratch(e.key.scale, font);
  e.sprite->paint(scratch_, p);
  Baked b;
  if (!BakeScratch(e.key.scale, b, smooth)) return false;
  e.texture = b.texture;
  e.x0 = b.x0 - baseX;
  e.y0 = b.y0 - baseY;
  e.width = b.width;
  e.height = b.height;
  e.bottomUp = b.bottomUp;
  return true;
}

void PictureCache::AddBaked(DrawList& list, TextureId texture, Rect r, bool bottomUp) {
  if (bottomUp)
    list.AddImage(texture, r, {0, 1}, {1, 0});
  else
    list.AddImage(texture, r);
}

// What the scratch list holds, into a texture in whole pixels from the canvas origin.
bool PictureCache::BakeScratch(float s, Baked& out, bool smooth) {
  const auto& v = scratch_.vertices();
  if (v.empty()) return false;
  float x0 = v[0].pos.x, y0 = v[0].pos.y, x1 = x0, y1 = y0;
  for (const DrawVert& d : v) {
    x0 = std::min(x0, d.pos.x);
    y0 = std::min(y0, d.pos.y);
    x1 = std::max(x1, d.pos.x);
    y1 = std::max(y1, d.pos.y);
  }
  const int px0 = static_cast<int>(std::floor(x0 * s)), py0 = static_cast<int>(std::floor(y0 * s));
  const int px1 = static_cast<int>(std::ceil(x1 * s)), py1 = static_cast<int>(std::ceil(y1 * s));
  const int w = px1 - px0, h = py1 - py0;
  if (w <= 0 || h <= 0 || w > 4096 || h > 4096) return false;
  // A few large shapes drawn once each (a plain gradient) are cheaper to fill than a texture
  // of the same size: only pictures that layer shapes or have many of them are baked.
  if (v.size() <= kFewVertices) {
    const auto& idx = scratch_.indices();
    double area = 0;
    for (size_t k = 0; k + 2 < idx.size(); k += 3) {
      const Vec2 a = v[idx[k]].pos, b = v[idx[k + 1]].pos, c = v[idx[k + 2]].pos;
      area += std::fabs(static_cast<double>(b.x - a.x) * (c.y - a.y) - static_cast<double>(c.x - a.x) * (b.y - a.y)) * 0.5;
    }
    if (area * s * s <= 1.25 * w * h) return false;
  }
  // On a GPU the picture goes straight into a texture: no pixels come back to be trimmed.
  const TextureId direct = backend_.DrawToTexture(scratch_, {px0 / s, py0 / s}, s, w, h);
  if (direct != kNoTexture) {
    out = {direct, px0, py0, w, h, true};
    return true;
  }
  if (!backend_.DrawToPixels(scratch_, {px0 / s, py0 / s}, s, w, h, pixels_)) return false;
  // Fully transparent edges (fringes, shadows fading out) would only cost fill: trim them.
  auto alphaAt = [&](int x, int y) { return pixels_[(static_cast<size_t>(y) * w + x) * 4 + 3]; };
  int top = 0, bottom = h, left = 0, right = w;  // rows top-down, columns
  auto rowEmpty = [&](int y) {
    for (int x = left; x < right; ++x)
      if (alphaAt(x, y)) return false;
    return true;
  };
  auto columnEmpty = [&](int x) {
    for (int y = top; y < bottom; ++y)
      if (alphaAt(x, y)) return false;
    return true;
  };
  while (top < bottom && rowEmpty(top)) ++top;
  while (bottom > top && rowEmpty(bottom - 1)) --bottom;
  while (left < right && columnEmpty(left)) ++left;
  while (right > left && columnEmpty(right - 1)) --right;
  if (top == bottom || left == right) return false;
  const int tw = right - left, th = bottom - top;
  if (tw != w || th != h) {
    for (int y = 0; y < th; ++y)
      std::copy_n(pixels_.data() + (static_cast<size_t>(y + top) * w + left) * 4, static_cast<size_t>(tw) * 4,
                  pixels_.data() + static_cast<size_t>(y) * tw * 4);
    pixels_.resize(static_cast<size_t>(tw) * th * 4);
  }
  // Back to straight alpha, the form textures are blended in.
  for (size_t k = 0; k + 3 < pixels_.size(); k += 4) {
    const unsigned a = pixels_[k + 3];
    if (a == 0 || a == 255) continue;
    for (size_t c = 0; c < 3; ++c) pixels_[k + c] = static_cast<uint8_t>(std::min(255u, (pixels_[k + c] * 255u + a / 2) / a));
  }
  // Drawn at whole pixels, one texel a pixel: nearest sampling is exact and cheapest. A
  // picture shown stretched is filtered.
  out.texture = backend_.CreateTexture(tw, th, pixels_.data(), smooth);
  // A backdrop's pixels are megabytes, and bakes are rare: not kept for the next one.
  if (pixels_.capacity() > (1u << 20)) std::vector<uint8_t>().swap(pixels_);
  if (out.texture == kNoTexture) return false;
  out.x0 = px0 + left;
  out.y0 = py0 + (h - bottom);  // pixel rows go top-down, canvas units bottom-up
  out.width = tw;
  out.height = th;
  return true;
}

void PictureCache::DrawGroup(const void* owner, uint64_t digest, const std::function<void(DrawList&)>& paint,
                             DrawList& list) {
  auto it = std::find_if(groups_.begin(), groups_.end(), [&](const Group& g) { return g.owner == owner; });
  if (it == groups_.end()) {
    Group fresh;
    fresh.owner = owner;
    fresh.digest = digest;
    groups_.push_back(std::move(fresh));
    it = groups_.end() - 1;
    it->lastUsed = frame_ - 2;  // not at rest yet
  }
  Group& g = *it;
  if (g.digest != digest) {  // something on it changed or moved
    if (g.picture.texture != kNoTexture) backend_.DestroyTexture(g.picture.texture);
    g.picture = {};
    g.digest = digest;
    g.unbakeable = false;
    g.lastUsed = frame_ - 2;
  }
  const bool atRest = g.lastUsed >= frame_ - 1;
  g.lastUsed = frame_;
  if (g.picture.texture == kNoTexture && atRest && !g.unbakeable) {
    StartScratch(list.pixelScale(), list.font());
    paint(scratch_);
    g.unbakeable = !BakeScratch(list.pixelScale(), g.picture);
    g.scale = list.pixelScale();
  }
  if (g.picture.texture == kNoTexture) {
    paint(list);
    return;
  }
  const float s = g.scale;
  AddBaked(list, g.picture.texture, {g.picture.x0 / s, g.picture.y0 / s, g.picture.width / s, g.picture.height / s},
           g.picture.bottomUp);
}

// Baked once at rest (met at one size two frames running), then shown scaled to the rect
// while it squashes and stretches; a rect far from that size is painted and baked anew.
void PictureCache::DrawStretching(const SpriteRef& sprite, const SpritePaint& p, DrawList& list) {
  const float s = list.pixelScale();
  Key key;
  key.sprite = sprite.get();
  key.color = ToColorU8(p.color);
  key.scale = s;
  const int width = static_cast<int>(std::lround(p.rect.width * s * 16));
  const int height = static_cast<int>(std::lround(p.rect.height * s * 16));
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; });
  if (it == entries_.end()) {
    entries_.push_back({key, sprite});
    entries_.back().lastUsed = frame_;
    entries_.back().lastWidth = width;
    entries_.back().lastHeight = height;
    sprite->paint(list, p);
    return;
  }
  Entry& e = *it;
  const bool atRest = e.lastUsed >= frame_ - 1 && e.lastWidth == width && e.lastHeight == height;
  e.lastUsed = frame_;
  e.lastWidth = width;
  e.lastHeight = height;
  if (e.texture != kNoTexture && e.width > 0 && e.height > 0) {
    const float bakedWidth = e.width / s / e.inRect.width, bakedHeight = e.height / s / e.inRect.height;
    if (std::fabs(p.rect.width - bakedWidth) > kMaxStretch * bakedWidth ||
        std::fabs(p.rect.height - bakedHeight) > kMaxStretch * bakedHeight) {
      backend_.DestroyTexture(e.texture);  // another layout, not a bounce
      e.texture = kNoTexture;
      e.unbakeable = false;
    }
  }
  if (e.texture == kNoTexture && atRest && !e.unbakeable && p.rect.width > 0 && p.rect.height > 0) {
    const int baseX = static_cast<int>(std::floor(p.rect.x * s)), baseY = static_cast<int>(std::floor(p.rect.y * s));
    e.unbakeable = !Bake(e, p, list.font(), baseX, baseY, true);
    if (!e.unbakeable)
      e.inRect = {((baseX + e.x0) / s - p.rect.x) / p.rect.width, ((baseY + e.y0) / s - p.rect.y) / p.rect.height,
                  e.width / s / p.rect.width, e.height / s / p.rect.height};
  }
  if (e.texture == kNoTexture) {
    sprite->paint(list, p);
    return;
  }
  const Rect& f = e.inRect;
  AddBaked(list, e.texture,
           {p.rect.x + f.x * p.rect.width, p.rect.y + f.y * p.rect.height, f.width * p.rect.width,
            f.height * p.rect.height},
           e.bottomUp);
}

void PictureCache::Draw(const SpriteRef& sprite, const SpritePaint& p, DrawList& list) {
  if (!sprite || !sprite->paint) return;
  if (sprite->stretches) {
    DrawStretching(sprite, p, list);
    return;
  }
  const float s = list.pixelScale();
  // The rect's corner in eighths of a pixel: a whole-pixel base and the phase within it.
  const long qx = std::lround(p.rect.x * s * 8), qy = std::lround(p.rect.y * s * 8);
  const int baseX = static_cast<int>(std::floor(static_cast<double>(qx) / 8));
  const int baseY = static_cast<int>(std::floor(static_cast<double>(qy) / 8));
  Key key;
  key.sprite = sprite.get();
  key.width = static_cast<int>(std::lround(p.rect.width * s * 16));
  key.height = static_cast<int>(std::lround(p.rect.height * s * 16));
  key.phaseX = static_cast<int>(qx - 8L * baseX);
  key.phaseY = static_cast<int>(qy - 8L * baseY);
  key.color = ToColorU8(p.color);
  key.scale = s;

  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; });
  if (it == entries_.end()) {
    entries_.push_back({key, sprite});
    entries_.back().lastUsed = frame_;
    sprite->paint(list, p);
    return;
  }
  Entry& e = *it;
  const bool atRest = e.lastUsed >= frame_ - 1;  // met the same way last frame (or already this one)
  e.lastUsed = frame_;
  if (e.texture == kNoTexture && atRest && !e.unbakeable) e.unbakeable = !Bake(e, p, list.font(), baseX, baseY);
  if (e.texture == kNoTexture) {
    sprite->paint(list, p);
    return;
  }
  const float left = static_cast<float>(baseX + e.x0) / s;
  const float bottom = static_cast<float>(baseY + e.y0) / s;
  AddBaked(list, e.texture, {left, bottom, static_cast<float>(e.width) / s, static_cast<float>(e.height) / s},
           e.bottomUp);
}

}  // namespace engine
