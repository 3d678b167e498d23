#include "apps/glimbo/App.h"

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "apps/glimbo/LogFile.h"
#include "apps/glimbo/ScriptRunner.h"
#include "content/Game.h"
#include "engine/audio/OpenAlBackend.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/platform/Application.h"
#include "engine/platform/Platform.h"
#include "engine/platform/ShareSheet.h"
#include "engine/render/DrawList.h"
#include "engine/render/FontAtlas.h"
#include "engine/render/PictureCache.h"
#include "engine/render/SdlRenderer.h"
#include "engine/render/UiRenderer.h"
#include "engine/ui/EventSystem.h"

namespace glimbo {

namespace fs = std::filesystem;

namespace {

// Everything one run of the program holds, torn down in reverse order.
struct Session {
  const Options& options;
  LogFile logFile;
  std::unique_ptr<engine::SdlRenderer> renderer;
  engine::FontAtlas font;
  std::unique_ptr<engine::UiRenderer> ui;
  std::unique_ptr<engine::PictureCache> pictures;
  engine::DrawList drawList;
  std::unique_ptr<engine::OpenAlBackend> audio;
  std::unique_ptr<engine::World> world;
  std::unique_ptr<content::Game> game;
  std::unique_ptr<ScriptRunner> runner;
  int shotCount = 0;

  explicit Session(const Options& o) : options(o) {}

  ~Session() {
    runner.reset();
    game.reset();
    world.reset();
    audio.reset();
  }

  void Draw() {
    if (!renderer) return;
    drawList.SetPixelScale(renderer->PixelScale());
    ui->Build(*world, drawList);
    renderer->BeginFrame();
    renderer->Submit(drawList);
  }

  void DrawPreparing(float progress) {
    if (!renderer) return;
    drawList.SetPixelScale(renderer->PixelScale());
    content::DrawPreparingScreen(drawList, progress);
    renderer->BeginFrame();
    renderer->Submit(drawList);
    renderer->Present();
  }

  std::string ShotPath(const std::string& name) const {
    fs::path p(name);
    if (p.is_relative() && !options.screenshotDir.empty()) p = fs::path(options.screenshotDir) / p;
    return p.string();
  }

  bool Screenshot(const std::string& name, std::string& error) {
    if (!renderer) {
      error = "no renderer";
      return false;
    }
    Draw();
    std::string path = ShotPath(name);
    std::error_code ec;
    if (fs::path(path).has_parent_path()) fs::create_directories(fs::path(path).parent_path(), ec);
    if (!renderer->SaveScreenshot(path)) {
      error = "cannot write " + path;
      return false;
    }
    return true;
  }
};

bool Setup(Session& s, std::string& error) {
  const Options& o = s.options;
  if (!o.logFile.empty()) {
    if (!s.logFile.Open(o.logFile)) {
      error = "cannot write the log file " + o.logFile;
      return false;
    }
    engine::LogHub::SetConsoleEnabled(false);
  }
  if (o.seed) engine::Random::InitState(*o.seed);
  engine::Preferences::Open(o.prefsFile.empty() ? engine::Preferences::DefaultPath() : o.prefsFile);

  engine::SdlRenderer::Options ro;
  ro.headless = o.headless;
  ro.width = o.headless ? 1920 : o.width;
  ro.height = o.headless ? 1080 : o.height;
  s.renderer = engine::SdlRenderer::Create(ro);
  if (!s.renderer) {
    error = "no renderer could be created";
    return false;
  }
  s.font.Load();
  s.renderer->UploadFont(s.font);
  s.ui = std::make_unique<engine::UiRenderer>(&s.font);
  s.pictures = std::make_unique<engine::PictureCache>(*s.renderer);
  s.ui->SetPictureCache(s.pictures.get());
  s.drawList.SetFont(&s.font);

  // Headless runs render sound in step with game time; recording keeps it.
  if (o.headless) {
    if (!o.recordWav.empty()) s.audio = engine::OpenAlBackend::Open(engine::OpenAlBackend::Mode::Loopback);
  } else {
    s.audio = engine::OpenAlBackend::Open(engine::OpenAlBackend::Mode::Device);
  }
  if (s.audio) engine::AudioBackend::Install(s.audio.get());

  engine::Platform::SetMode(o.headless ? engine::PlatformMode::Headless : engine::PlatformMode::Desktop);
  if (!o.headless)
    engine::ShareSheet::SetClipboardWriter([](const std::string& text) { return SDL_SetClipboardText(text.c_str()) == 0; });

  s.world = std::make_unique<engine::World>();
  content::GameSettings gs;
  gs.adsConfigPath = o.adsConfig;
  gs.headless = o.headless;
  s.game = content::Game::Create(*s.world, gs);
  if (!s.game) {
    error = "the game could not be set up";
    return false;
  }
  if (!o.script.empty()) {
    auto script = LoadScript(o.script, error);
    if (!script) return false;
    ScriptRunner::Hooks hooks;
    hooks.screenshot = [&s](const std::string& name, std::string& err) { return s.Screenshot(name, err); };
    hooks.key = [](const std::string& key) { engine::Input::PressKey(key); };
    s.runner = std::make_unique<ScriptRunner>(std::move(*script), *s.world, std::move(hooks));
  }
  return true;
}

// One frame of the game: script step, world tick, sound, timed screenshots.
// Returns false when the run is over; `exitCode` says how.
bool Frame(Session& s, float dt, double& nextShot, int& exitCode) {
  if (s.runner) {
    auto status = s.runner->Step();
    if (status == ScriptRunner::Status::Failed) {
      std::fprintf(stderr, "glimbo: %s\n", s.runner->error().c_str());
      engine::LogError("script failed: " + s.runner->error());
      exitCode = 1;
      return false;
    }
    if (status == ScriptRunner::Status::Finished) return false;
  }
  // Sound first: a voice started at game time t then begins at sample round(t * rate).
  engine::AudioBackend::Current().Advance(static_cast<double>(dt) * s.world->timeScale());
  s.world->Tick(dt);
  engine::Input::ClearKeys();
  if (s.options.screenshotEvery > 0 && s.world->time() + 1e-9 >= nextShot) {
    char name[64];
    std::snprintf(name, sizeof name, "shot-%04d.png", s.shotCount++);
    std::string err;
    if (!s.Screenshot(name, err)) engine::LogWarning("screenshot failed: " + err);
    nextShot += s.options.screenshotEvery;
  }
  return true;
}

int RunHeadless(Session& s) {
  s.game->WaitPrepared();
  const float dt = 1.f / static_cast<float>(s.options.fps);
  // Without a script a headless run shows the menu for a while and ends.
  const double limit = s.runner ? 3600.0 : 10.0;
  double nextShot = 0;
  int exitCode = 0;
  while (s.world->time() < limit) {
    if (!Frame(s, dt, nextShot, exitCode)) break;
  }
  if (s.world->time() >= limit && s.runner) {
    std::fprintf(stderr, "glimbo: the script did not end within %.0f s of game time\n", limit);
    exitCode = 1;
  }
  return exitCode;
}

int RunWindow(Session& s) {
  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  double nextShot = 0;
  int exitCode = 0;
  bool running = true;
  while (running) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT: running = false; break;
        case SDL_MOUSEMOTION:
          if (e.motion.which != SDL_TOUCH_MOUSEID)
            engine::EventSystem::PointerMove(*s.world, s.renderer->WindowToCanvas({float(e.motion.x), float(e.motion.y)}));
          break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
          if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
          engine::Vec2 p = s.renderer->WindowToCanvas({float(e.button.x), float(e.button.y)});
          if (e.type == SDL_MOUSEBUTTONDOWN)
            engine::EventSystem::PointerDown(*s.world, p);
          else
            engine::EventSystem::PointerUp(*s.world, p);
          break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
          // The first touch acts as the pointer.
          static SDL_FingerID first = -1;
          if (e.type == SDL_FINGERDOWN && first == -1) first = e.tfinger.fingerId;
          if (e.tfinger.fingerId != first) break;
          engine::Vec2 win = s.renderer->WindowSize();
          engine::Vec2 p = s.renderer->WindowToCanvas({e.tfinger.x * win.x, e.tfinger.y * win.y});
          if (e.type == SDL_FINGERDOWN) {
            engine::EventSystem::PointerMove(*s.world, p);
            engine::EventSystem::PointerDown(*s.world, p);
          } else if (e.type == SDL_FINGERMOTION) {
            engine::EventSystem::PointerMove(*s.world, p);
          } else {
            engine::EventSystem::PointerUp(*s.world, p);
            first = -1;
          }
          break;
        }
        case SDL_KEYDOWN:
          engine::Input::PressKey(SDL_GetKeyName(e.key.keysym.sym));
          break;
        default: break;
      }
    }
    if (!running) break;
    auto now = Clock::now();
    float dt = std::chrono::duration<float>(now - last).count();
    last = now;
    if (s.game->Preparing()) {
      s.DrawPreparing(s.game->PrepareProgress());
      continue;
    }
    dt = std::min(dt, 0.1f);  // a stall must not jump the game ahead
    if (!Frame(s, dt, nextShot, exitCode)) break;
    engine::Application::ReapOpeners();
    s.Draw();
    s.renderer->Present();
  }
  return exitCode;
}

}  // namespace

int RunGame(const Options& options) {
  // Headless needs no display and no sound card.
  if (options.headless) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
  }
  // A missing sound card is reported once by the audio backend; OpenAL's own lines are noise.
  setenv("ALSOFT_LOGLEVEL", "0", 0);
  Session s(options);
  std::string error;
  if (!Setup(s, error)) {
    std::fprintf(stderr, "glimbo: %s\n", error.c_str());
    return 1;
  }
  int code = options.headless ? RunHeadless(s) : RunWindow(s);
  s.world->Quit();
  if (!options.recordWav.empty()) {
    if (!s.audio || !s.audio->WriteWav(options.recordWav)) {
      std::fprintf(stderr, "glimbo: could not record the mix to %s\n", options.recordWav.c_str());
      if (code == 0) code = 1;
    }
  }
  return code;
}

}  // namespace glimbo
