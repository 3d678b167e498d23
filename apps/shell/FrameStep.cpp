#include "apps/shell/FrameStep.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "content/Game.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/World.h"
#include "engine/platform/Application.h"
#include "engine/render/DrawList.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/UiRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"

namespace glimbo {

namespace {

// FNV-1a taken eight bytes a step (a frame's vertices are hundreds of kilobytes, hashed every
// frame: byte by byte it was the largest part of a phone's frame), with a shift so that the
// high bits of each word reach the low ones too.
void Mix(uint64_t& h, const void* data, size_t bytes) {
  const auto* p = static_cast<const unsigned char*>(data);
  size_t k = 0;
  for (; k + 8 <= bytes; k += 8) {
    uint64_t w;
    std::memcpy(&w, p + k, sizeof w);
    h = (h ^ w) * 1099511628211ull;
    h ^= h >> 29;
  }
  for (; k < bytes; ++k) h = (h ^ p[k]) * 1099511628211ull;
}

// 64 bits that differ between two pictures (to skip a repeat), the output's size included.
uint64_t Digest(const engine::DrawList& l, engine::Vec2 out) {
  uint64_t h = 14695981039346656037ull;
  Mix(h, &out, sizeof out);
  Mix(h, l.vertices().data(), l.vertices().size() * sizeof(engine::DrawVert));
  Mix(h, l.indices().data(), l.indices().size() * sizeof(uint32_t));
  for (const engine::DrawCmd& c : l.commands()) {
    Mix(h, &c.texture, sizeof c.texture);
    Mix(h, &c.clip, sizeof c.clip);
    Mix(h, &c.indexOffset, sizeof c.indexOffset);
    Mix(h, &c.indexCount, sizeof c.indexCount);
  }
  return h;
}

}  // namespace

FrameStep::FrameStep(engine::World& world, content::Game* game, engine::RenderBackend* renderer,
                     engine::UiRenderer& ui, engine::DrawList& list, Settings settings)
    : world_(world),
      game_(game),
      renderer_(renderer),
      ui_(ui),
      list_(list),
      settings_(std::move(settings)) {}

bool FrameStep::preparing() const { return game_ && game_->Preparing(); }

engine::Vec2 FrameStep::ToCanvas(engine::Vec2 p) const {
  return renderer_ ? renderer_->Fit().TopDownToCanvas(p) : engine::Vec2{p.x, engine::CanvasFit::kHeight - p.y};
}

void FrameStep::SetSafeInsets(float left, float right, float top, float bottom) {
  insets_[0] = left, insets_[1] = right, insets_[2] = top, insets_[3] = bottom;
}

// The world lays its canvases out on the renderer's canvas, keeping clear of the output's
// notches.
void FrameStep::FollowCanvas() {
  if (!renderer_) return;
  const engine::CanvasFit fit = renderer_->Fit();
  if (fit.scale <= 0) return;
  engine::Canvas::SetSize(world_, fit.canvas);
  // An inset covers only the part of the canvas under it (bars take the rest).
  const engine::CanvasFit::Pixels c = fit.CanvasPixels();
  const float left = std::max(0.f, insets_[0] - static_cast<float>(c.x));
  const float right = std::max(0.f, insets_[1] - (fit.size.x - static_cast<float>(c.x + c.width)));
  const float top = std::max(0.f, insets_[2] - (fit.size.y - static_cast<float>(c.y + c.height)));
  const float bottom = std::max(0.f, insets_[3] - static_cast<float>(c.y));
  engine::Canvas::SetSafeInsets(world_, left / fit.scale, right / fit.scale, top / fit.scale, bottom / fit.scale);
}

void FrameStep::PointerMove(engine::Vec2 p) {
  if (!preparing()) engine::EventSystem::PointerMove(world_, ToCanvas(p));
}
void FrameStep::PointerDown(engine::Vec2 p) {
  if (!preparing()) engine::EventSystem::PointerDown(world_, ToCanvas(p));
}
void FrameStep::PointerUp(engine::Vec2 p) {
  if (!preparing()) engine::EventSystem::PointerUp(world_, ToCanvas(p));
}
void FrameStep::Text(const std::string& utf8) {
  if (!preparing()) engine::Input::TypeText(utf8);
}

void FrameStep::Key(const std::string& name) {
  if (!preparing()) engine::Input::PressKey(name);
}

void FrameStep::SetResting(bool resting) {
  if (resting == resting_) return;
  resting_ = resting;
  engine::AudioBackend::Current().SetOutputPaused(resting);
  dirty_ = true;
}

double FrameStep::UntilNextDecorationStep() const {
  const double steps = engine::UiRenderer::kDecorationSteps;
  const double t = world_.time();
  const double next = (std::floor(t * steps + 1e-9) + 1) / steps;
  const double scale = world_.timeScale();
  if (scale <= 0) return 1 / steps;
  return std::clamp((next - t) / scale, 0.001, 1 / steps);
}

bool FrameStep::DrawDamage() {
  if (dirty_) damage_.Invalidate();
  dirty_ = false;
  const engine::Canvas::Fit fit = renderer_->Fit();
  switch (damage_.Update(list_, fit)) {
    case engine::DamageTracker::Result::Full:
      renderer_->BeginFrame();
      renderer_->Submit(list_);
      break;
    case engine::DamageTracker::Result::Partial: renderer_->RedrawDamage(list_, damage_); break;
    case engine::DamageTracker::Result::None: return false;
  }
  drawnPixels_ += static_cast<uint64_t>(damage_.damagedPixels());
  return true;
}

void FrameStep::Draw(bool force) {
  drew_ = false;
  if (!renderer_) return;
  list_.SetPixelScale(renderer_->PixelScale());
  list_.SetCanvasSize(renderer_->Fit().canvas);
  ui_.Build(world_, list_);
  if (settings_.damageOnly && renderer_->KeepsFrame()) {
    if (force) dirty_ = true;
    if (!DrawDamage() && !unshown_) return;
    unshown_ = false;
    renderer_->Present();
    ++presents_;
    drew_ = true;
    return;
  }
  const engine::Vec2 out = renderer_->Fit().size;
  // Software GL spends most of a frame filling pixels: a frame like the last is not drawn again.
  const uint64_t digest = Digest(list_, out);
  if (!force && !dirty_ && digest == shown_) return;
  shown_ = digest;
  dirty_ = false;
  renderer_->BeginFrame();
  renderer_->Submit(list_);
  renderer_->Present();
  ++presents_;
  drew_ = true;
}

FrameStep::Result FrameStep::Step(double realSeconds, bool draw) {
  drew_ = false;
  if (resting_) return Result::Running;
  FollowCanvas();
  if (preparing()) {
    game_->PrepareSlice(settings_.prepareBudget);
    preparingFor_ = wasPreparing_ ? preparingFor_ + realSeconds : 0;
    wasPreparing_ = true;
    if (!draw || !renderer_) return Result::Running;
    // A short wait keeps the still game on screen; a longer one shows the progress.
    if (shownGame_ && preparingFor_ < kStillGameSeconds) {
      Draw(false);
      return Result::Running;
    }
    list_.SetPixelScale(renderer_->PixelScale());
  list_.SetCanvasSize(renderer_->Fit().canvas);
    content::DrawPreparingScreen(list_, game_->PrepareProgress(), renderer_->Fit().canvas);
    renderer_->BeginFrame();
    renderer_->Submit(list_);
    renderer_->Present();
    ++presents_;
    drew_ = true;
    dirty_ = true;
    return Result::Running;
  }
  // Preparation time is not game time.
  float dt = wasPreparing_ ? 0.f : std::clamp(static_cast<float>(realSeconds), 0.f, settings_.maxStep);
  wasPreparing_ = false;
  if (beforeTick) {
    const Result r = beforeTick();
    if (r != Result::Running) return r;
  }
  // Sound first: a voice started at game time t then begins at sample round(t * rate).
  engine::AudioBackend::Current().Advance(static_cast<double>(dt) * world_.timeScale());
  world_.Tick(dt);
  if (afterTick) afterTick();
  engine::Input::ClearKeys();
  engine::Application::ReapOpeners();
  if (settings_.screenshotEvery > 0 && world_.time() + 1e-9 >= nextShot_) {
    char name[64];
    std::snprintf(name, sizeof name, "shot-%04d.png", shotCount_++);
    std::string err;
    nextShot_ += settings_.screenshotEvery;
    if (!Screenshot(name, err)) {
      std::fprintf(stderr, "glimbo: screenshot failed: %s\n", err.c_str());
      engine::LogError("screenshot failed: " + err);
      return Result::Failed;
    }
  }
  engine::Preferences::Pump();
  if (draw) {
    Draw(false);
    shownGame_ = true;
  }
  return Result::Running;
}

bool FrameStep::Screenshot(const std::string& name, std::string& error) {
  if (!renderer_) {
    error = "no renderer";
    return false;
  }
  list_.SetPixelScale(renderer_->PixelScale());
  list_.SetCanvasSize(renderer_->Fit().canvas);
  ui_.Build(world_, list_);
  if (settings_.damageOnly && renderer_->KeepsFrame()) {
    if (DrawDamage()) unshown_ = true;
  } else {
    renderer_->BeginFrame();
    renderer_->Submit(list_);
    dirty_ = true;  // the back buffer now holds this picture, not the one shown
  }
  // Names are file names (the script reader sees to it): they stay in the folder.
  const std::string path = settings_.screenshotDir.empty() ? name : settings_.screenshotDir + "/" + name;
  if (!renderer_->SaveScreenshot(path)) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace glimbo
