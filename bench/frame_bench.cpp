// Cost of one frame with N components updating and N routines waiting.
#include <benchmark/benchmark.h>

#include "engine/core/World.h"

namespace {
struct Spinner : engine::Component {
  float angle = 0;
  void Update() override { angle += engine::Time::deltaTime(); }
};

engine::Routine WaitLong() {
  // At 1/60 s a tick, a wait of 1e9 seconds does not come due within a run, so the routines stay
  // suspended.
  for (;;) co_await engine::WaitSeconds{1e9f};
}

void BM_Frame(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  engine::World world;
  for (int i = 0; i < n; ++i) {
    auto& s = world.CreateObject("o").AddComponent<Spinner>();
    s.StartCoroutine(WaitLong());
  }
  world.Tick(1 / 60.f);  // starts
  for (auto _ : state) world.Tick(1 / 60.f);
  // n feeds the O(N) fit; an item is one component for one tick, so 100 ticks at n = 1000 count
  // 100,000.
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Frame)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);
}  // namespace
