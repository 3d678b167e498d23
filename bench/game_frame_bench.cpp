// One frame of steady play: stage 1 with seven performers looping and the popup of one of
// them open, the UI drawn into a draw list. Reports heap allocations per frame next to the
// time, and the allocations of a fixed run of 10,000 frames.
// The counting operator new below uses malloc/free; GCC cannot see that they pair up.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "apps/glimbo/ScriptRunner.h"
#include "content/Game.h"
#include "engine/core/Prefs.h"
#include "engine/core/World.h"
#include "engine/render/DrawList.h"
#include "engine/render/UiRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"

namespace {
// Only the frame's thread counts: the sound bank's workers may still be making a stage.
std::atomic<long long> g_allocations{0};
thread_local bool t_frameThread = false;
}

void* operator new(std::size_t n) {
  if (t_frameThread) ++g_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr float kFrame = 1.f / 60;

void Frames(engine::World& w, int n) {
  for (int i = 0; i < n; ++i) w.Tick(kFrame);
}

void Drag(engine::World& w, const char* from, const char* to) {
  engine::Vec2 a, b;
  if (!glimbo::ScriptRunner::CentreOf(w, from, a) || !glimbo::ScriptRunner::CentreOf(w, to, b)) return;
  engine::EventSystem::PointerMove(w, a);
  engine::EventSystem::PointerDown(w, a);
  for (int i = 1; i <= 10; ++i) {
    engine::EventSystem::PointerMove(w, engine::Lerp(a, b, i / 10.f));
    Frames(w, 1);
  }
  engine::EventSystem::PointerUp(w, b);
  Frames(w, 2);
}

void BM_SteadyStageFrame(benchmark::State& state) {
  engine::Preferences::OpenInMemory();
  engine::Preferences::SetInt("GDPR", 1);  // the age question was answered on an earlier run
  engine::World world;
  content::GameSettings settings;
  settings.noDeviceServices = true;
  auto game = content::Game::Create(world, settings);
  game->WaitPrepared();
  Frames(world, 2);
  if (auto* g = world.FindObject("Stage1Button")) g->GetComponent<engine::Button>()->Press();
  Frames(world, 120);
  const char* icons[] = {"LoopIcon 1", "LoopIcon 5", "LoopIcon 9", "LoopIcon 13", "LoopIcon 17", "LoopIcon 10", "LoopIcon 14"};
  for (int i = 0; i < 7; ++i) {
    std::string guy = "IdleGuy " + std::to_string(i + 1);
    Drag(world, icons[i], guy.c_str());
  }
  Frames(world, 60 * 9);  // every performer past its first loop boundary
  engine::Vec2 performer;
  if (glimbo::ScriptRunner::CentreOf(world, "Beatboxer 1(Clone)", performer)) {
    engine::EventSystem::PointerMove(world, performer);
    engine::EventSystem::PointerDown(world, performer);
    Frames(world, 1);
    engine::EventSystem::PointerUp(world, performer);
    Frames(world, 60);  // the popup has finished opening
  }
  if (!world.FindObject("MuteButton")) state.SkipWithError("the popup did not open");
  const bool draw = state.range(0) != 0;
  engine::UiRenderer ui;
  engine::DrawList list;
  auto frame = [&] {
    world.Tick(kFrame);
    if (draw) ui.Build(world, list);
  };
  game->WaitPrepared();  // the stage's sounds are all made
  t_frameThread = true;
  // The first pass of a steady frame may still size its buffers.
  for (int i = 0; i < 600; ++i) frame();
  long long before = g_allocations.load();
  for (int i = 0; i < 10000; ++i) frame();
  state.counters["allocs_10k_frames"] = static_cast<double>(g_allocations.load() - before);
  before = g_allocations.load();
  for (auto _ : state) frame();
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations()));
  t_frameThread = false;
}
BENCHMARK(BM_SteadyStageFrame)->Arg(0)->Arg(1)->ArgNames({"draw"});

}  // namespace
