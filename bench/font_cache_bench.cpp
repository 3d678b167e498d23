// The font at start-up: a cold bake of both faces at every size (what a first start, or a
// start with --no-cache, pays) against reading a kept bake back from the cache folder (a
// warm start), and what keeping a fresh bake costs (done on a thread, off the start's path).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "apps/glimbo/FontCache.h"
#include "engine/core/DiskCache.h"
#include "engine/render/FontAtlas.h"

namespace {

namespace fs = std::filesystem;

// A cache folder of this run's own, gone when the program ends however the benchmarks went.
struct Scratch {
  fs::path dir = fs::temp_directory_path() / ("glimbo-font-cache-bench-" + std::to_string(getpid()));
  Scratch() { fs::create_directories(dir); }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Scratch& Folder() {
  static Scratch s;
  return s;
}

void BM_FontColdBake(benchmark::State& state) {
  for (auto _ : state) {
    engine::FontAtlas font;
    if (!font.Load(engine::FontAtlas::Options{})) {
      state.SkipWithError("the font files are missing");
      return;
    }
    benchmark::DoNotOptimize(font.pixels().data());
  }
  engine::FontAtlas font;
  font.Load(engine::FontAtlas::Options{});
  state.counters["atlas-bytes"] = static_cast<double>(font.pixels().size());
}
BENCHMARK(BM_FontColdBake)->Unit(benchmark::kMillisecond);

void BM_FontCachedRead(benchmark::State& state) {
  engine::DiskCache disk(Folder().dir.string(), "bench");
  {
    glimbo::FontCache prime(&disk);
    engine::FontAtlas font;
    if (!prime.Load(font, engine::FontAtlas::Options{})) {
      state.SkipWithError("the font files are missing");
      return;
    }
    const std::string error = prime.StorePending();
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  for (auto _ : state) {
    glimbo::FontCache cache(&disk);
    engine::FontAtlas font;
    cache.Load(font, engine::FontAtlas::Options{});
    if (!cache.hit()) {
      state.SkipWithError("the kept bake was not read back");
      return;
    }
    benchmark::DoNotOptimize(font.pixels().data());
  }
  disk.Remove(glimbo::FontCache::kEntry, glimbo::FontCache::kKind);
}
BENCHMARK(BM_FontCachedRead)->Unit(benchmark::kMillisecond);

// Writing a fresh bake into the cache (a new file, synced, renamed into place).
void BM_FontStore(benchmark::State& state) {
  engine::DiskCache disk(Folder().dir.string(), "bench");
  for (auto _ : state) {
    state.PauseTiming();
    disk.Remove(glimbo::FontCache::kEntry, glimbo::FontCache::kKind);
    glimbo::FontCache cache(&disk);
    engine::FontAtlas font;
    cache.Load(font, engine::FontAtlas::Options{});
    state.ResumeTiming();
    const std::string error = cache.StorePending();
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  disk.Remove(glimbo::FontCache::kEntry, glimbo::FontCache::kKind);
}
BENCHMARK(BM_FontStore)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
