// What a frame costs to draw: the main menu, and a busy stage (stage 1 with seven
// performers); the UI built into a draw list and submitted to SDL's software renderer at
// 1280 x 720, with and without still pictures baked into textures. Reports the vertices and
// how many times the triangles cover the canvas.
#include <benchmark/benchmark.h>

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "apps/glimbo/ScriptRunner.h"
#include "content/Game.h"
#include "engine/core/Prefs.h"
#include "engine/core/World.h"
#include "engine/render/DrawList.h"
#include "engine/render/FontAtlas.h"
#include "engine/render/PictureCache.h"
#include "engine/render/SdlRenderer.h"
#include "engine/render/UiRenderer.h"

namespace {

// Each benchmark hands DrawScene a script that brings the game to the scene to be measured. The
// script plays out untimed, in fixed steps of a sixtieth of a second. The timed loop then ticks
// the same world, builds its UI into one draw list and submits that list. The list outlives the
// loop, so Coverage and ClippedArea work out the reported counters from the last frame built.
constexpr float kFrame = 1.f / 60;

const char* kBusyStage = R"(frames 2
click Stage1Button
wait 2
drag "LoopIcon 1" "IdleGuy 1" 0.2
drag "LoopIcon 5" "IdleGuy 2" 0.2
drag "LoopIcon 9" "IdleGuy 3" 0.2
drag "LoopIcon 13" "IdleGuy 4" 0.2
drag "LoopIcon 17" "IdleGuy 5" 0.2
drag "LoopIcon 10" "IdleGuy 6" 0.2
drag "LoopIcon 14" "IdleGuy 7" 0.2
wait 9
)";

// Area of a triangle inside a rectangle (what a rasteriser fills of it).
double ClippedArea(engine::Vec2 a, engine::Vec2 b, engine::Vec2 c, const engine::Rect& r) {
  std::vector<engine::Vec2> poly{a, b, c}, next;
  auto clip = [&](auto inside, auto cross) {
    next.clear();
    for (size_t k = 0; k < poly.size(); ++k) {
      engine::Vec2 p = poly[k], q = poly[(k + 1) % poly.size()];
      if (inside(p)) next.push_back(p);
      // An edge gets a crossing point only when its ends lie on different sides, so the divisions
      // in atX and atY never meet a zero span.
      if (inside(p) != inside(q)) next.push_back(cross(p, q));
    }
    poly.swap(next);
  };
  auto atX = [](float x) {
    return [x](engine::Vec2 p, engine::Vec2 q) { return engine::Lerp(p, q, (x - p.x) / (q.x - p.x)); };
  };
  auto atY = [](float y) {
    return [y](engine::Vec2 p, engine::Vec2 q) { return engine::Lerp(p, q, (y - p.y) / (q.y - p.y)); };
  };
  const float x0 = r.x, x1 = r.x + r.width, y0 = r.y, y1 = r.y + r.height;
  clip([&](engine::Vec2 p) { return p.x >= x0; }, atX(x0));
  clip([&](engine::Vec2 p) { return p.x <= x1; }, atX(x1));
  clip([&](engine::Vec2 p) { return p.y >= y0; }, atY(y0));
  clip([&](engine::Vec2 p) { return p.y <= y1; }, atY(y1));
  double area = 0;
  // Shoelace sum: twice the area, its sign depending on the winding, hence the fabs and the half.
  // A polygon clipped away entirely skips the loop and gives 0.
  for (size_t k = 0; k < poly.size(); ++k) {
    engine::Vec2 p = poly[k], q = poly[(k + 1) % poly.size()];
    area += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
  }
  return std::fabs(area) * 0.5;
}

// Area the triangles fill inside their clips and the canvas, in canvases.
double Coverage(const engine::DrawList& list) {
  const auto& v = list.vertices();
  const auto& idx = list.indices();
  const engine::Rect canvas{0, 0, engine::kCanvasWidth, engine::kCanvasHeight};
  double area = 0;
  for (const engine::DrawCmd& cmd : list.commands()) {
    const float x0 = std::max(cmd.clip.x, 0.f), y0 = std::max(cmd.clip.y, 0.f);
    const float x1 = std::min(cmd.clip.x + cmd.clip.width, canvas.width);
    const float y1 = std::min(cmd.clip.y + cmd.clip.height, canvas.height);
    if (x1 <= x0 || y1 <= y0) continue;
    const engine::Rect clip{x0, y0, x1 - x0, y1 - y0};
    // Three indices make a triangle; an incomplete group at the end of a command is left out.
    for (uint32_t k = cmd.indexOffset; k + 2 < cmd.indexOffset + cmd.indexCount; k += 3)
      area += ClippedArea(v[idx[k]].pos, v[idx[k + 1]].pos, v[idx[k + 2]].pos, clip);
  }
  return area / (canvas.width * canvas.height);
}

const char* kMenu = "frames 2\nwait 2\n";

void DrawScene(benchmark::State& state, const char* scriptText) {
  // The last 0 keeps a driver already set in the environment.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  engine::Preferences::OpenInMemory();
  engine::Preferences::SetInt("GDPR", 1);  // the age question was answered on an earlier run
  engine::SdlRenderer::Options ro;
  ro.headless = true;
  ro.width = 1280;
  ro.height = 720;
  auto renderer = engine::SdlRenderer::Create(ro);
  engine::FontAtlas font;
  font.Load();
  renderer->UploadFont(font);
  engine::UiRenderer ui(&font);
  engine::PictureCache pictures(*renderer);
  // The benchmark's argument: 0 leaves the UI without a picture cache, 1 gives it one.
  if (state.range(0)) ui.SetPictureCache(&pictures);
  engine::DrawList list;
  list.SetFont(&font);

  engine::World world;
  content::GameSettings settings;
  settings.noDeviceServices = true;
  auto game = content::Game::Create(world, settings);
  game->WaitPrepared();
  std::string error;
  auto script = glimbo::ParseScript(scriptText, "scene", error);
  glimbo::ScriptRunner runner(std::move(*script), world, {});
  while (runner.Step() == glimbo::ScriptRunner::Status::Running) world.Tick(kFrame);

  // The world's tick is inside the timing, so the result holds the game's own step as well as
  // building and submitting the list.
  for (auto _ : state) {
    world.Tick(kFrame);
    list.SetPixelScale(renderer->PixelScale());
    ui.Build(world, list);
    renderer->BeginFrame();
    renderer->Submit(list);
  }
  state.counters["vertices"] = static_cast<double>(list.vertices().size());
  // Worked out after the loop, so the clipping adds nothing to the measured time.
  state.counters["coverage"] = Coverage(list);
}
void BM_BusyStageDraw(benchmark::State& state) { DrawScene(state, kBusyStage); }
void BM_MenuDraw(benchmark::State& state) { DrawScene(state, kMenu); }
BENCHMARK(BM_MenuDraw)->Arg(0)->Arg(1)->ArgNames({"pictures"})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BusyStageDraw)->Arg(0)->Arg(1)->ArgNames({"pictures"})->Unit(benchmark::kMicrosecond);

}  // namespace
