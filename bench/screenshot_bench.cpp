// What a screenshot costs once its frame is drawn: the busy stage at 1920 x 1080 read from
// the offscreen surface and written as PNG, one file after another (CPU time per file).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "apps/glimbo/Script.h"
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

void BM_Screenshot(benchmark::State& state) {
  // The final 0 leaves a video driver already named in the environment alone; offscreen is set
  // when there is none.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  engine::Preferences::OpenInMemory();
  engine::Preferences::SetInt("GDPR", 1);
  engine::SdlRenderer::Options ro;
  ro.headless = true;
  ro.width = 1920;
  ro.height = 1080;
  auto renderer = engine::SdlRenderer::Create(ro);
  engine::FontAtlas font;
  font.Load();
  renderer->UploadFont(font);
  engine::UiRenderer ui(&font);
  engine::PictureCache pictures(*renderer);
  ui.SetPictureCache(&pictures);
  engine::DrawList list;
  list.SetFont(&font);
  engine::World world;
  content::GameSettings settings;
  settings.noDeviceServices = true;
  auto game = content::Game::Create(world, settings);
  game->WaitPrepared();
  std::string error;
  // The script opens the first stage from the menu and drops three sounds on three different
  // characters before the picture is taken.
  auto script = glimbo::ParseScript(
      "frames 2\nclick Stage1Button\nwait 2\ndrag \"LoopIcon 1\" \"IdleGuy 1\" 0.2\n"
      "drag \"LoopIcon 9\" \"IdleGuy 3\" 0.2\ndrag \"LoopIcon 17\" \"IdleGuy 5\" 0.2\nwait 3\n",
      "scene", error);
  glimbo::ScriptRunner runner(std::move(*script), world, {});
  // Time is game time: a round adds a sixtieth of a second however long it takes to compute.
  // Preparing work is waited for before the tick, so the script's waits are not used up while the
  // stage is still being made ready.
  while (runner.Step() == glimbo::ScriptRunner::Status::Running) {
    if (game->Preparing()) game->WaitPrepared();
    world.Tick(1.f / 60);
  }
  // Built and submitted once, outside the timed loop, which leaves reading the pixels and writing
  // the file as the measured work.
  list.SetPixelScale(renderer->PixelScale());
  ui.Build(world, list);
  renderer->BeginFrame();
  renderer->Submit(list);
  // The process id keeps two benchmark runs at the same time from writing to one file.
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("glimbo-shot-bench-" + std::to_string(getpid()) + ".png");
  for (auto _ : state)
    if (!renderer->SaveScreenshot(file.string())) state.SkipWithError("cannot write the screenshot");
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
  std::filesystem::remove(file);
}
BENCHMARK(BM_Screenshot)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
