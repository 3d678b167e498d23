// What a busy stage frame costs to draw: stage 1 with seven performers, the UI built into a
// draw list and submitted to SDL's software renderer at 1280 x 720. Reports the vertices
// and how many times the triangles cover the canvas.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "apps/glimbo/ScriptRunner.h"
#include "content/Game.h"
#include "engine/core/Prefs.h"
#include "engine/core/World.h"
#include "engine/render/DrawList.h"
#include "engine/render/FontAtlas.h"
#include "engine/render/SdlRenderer.h"
#include "engine/render/UiRenderer.h"

namespace {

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

// Area the triangles cover, in canvases.
double Coverage(const engine::DrawList& list) {
  const auto& v = list.vertices();
  const auto& idx = list.indices();
  double area = 0;
  for (size_t k = 0; k + 2 < idx.size(); k += 3) {
    engine::Vec2 a = v[idx[k]].pos, b = v[idx[k + 1]].pos, c = v[idx[k + 2]].pos;
    area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5;
  }
  return area / (engine::kCanvasWidth * engine::kCanvasHeight);
}

void BM_BusyStageDraw(benchmark::State& state) {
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
  engine::DrawList list;
  list.SetFont(&font);

  engine::World world;
  content::GameSettings settings;
  settings.headless = true;
  auto game = content::Game::Create(world, settings);
  game->WaitPrepared();
  std::string error;
  auto script = glimbo::ParseScript(kBusyStage, "busy", error);
  glimbo::ScriptRunner runner(std::move(*script), world, {});
  while (runner.Step() == glimbo::ScriptRunner::Status::Running) world.Tick(kFrame);

  for (auto _ : state) {
    world.Tick(kFrame);
    list.SetPixelScale(renderer->PixelScale());
    ui.Build(world, list);
    renderer->BeginFrame();
    renderer->Submit(list);
  }
  state.counters["vertices"] = static_cast<double>(list.vertices().size());
  state.counters["coverage"] = Coverage(list);
}
BENCHMARK(BM_BusyStageDraw)->Unit(benchmark::kMicrosecond);

}  // namespace
