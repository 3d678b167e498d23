#include "apps/glimbo/App.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "apps/glimbo/FontCache.h"
#include "apps/glimbo/LeakCheck.h"
#include "apps/glimbo/LogFile.h"
#include "apps/glimbo/PrefsSetup.h"
#include "apps/glimbo/ScriptRunner.h"
#include "apps/glimbo/Signals.h"
#include "apps/glimbo/StartGuard.h"
#include "apps/glimbo/StartupTiming.h"
#include "apps/glimbo/WindowState.h"
#include "apps/shell/FrameStep.h"
#include "content/MixTag.h"
#include "content/art/AppIcon.h"
#include "content/Game.h"
#include "engine/audio/ClipDiskCache.h"
#include "engine/audio/LiveAudioBackend.h"
#include "engine/audio/OpenAlBackend.h"
#include "engine/audio/SdlAudioDevice.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/SafeFile.h"
#include "engine/core/Translations.h"
#include "engine/core/World.h"
#include "engine/platform/Application.h"
#include "engine/platform/Notice.h"
#include "engine/audio/SoundDevice.h"
#include "engine/ui/PointerHover.h"
#include "engine/platform/Platform.h"
#include "engine/platform/ShareSheet.h"
#include "engine/render/DrawList.h"
#include "engine/render/FontAtlas.h"
#include "engine/render/PictureCache.h"
#include "engine/render/SdlRenderer.h"
#include "engine/render/UiRenderer.h"

namespace glimbo {

namespace fs = std::filesystem;

namespace {

// Everything one run of the program holds, torn down in reverse order.
struct Session {
  const Options& options;
  StartupTiming timing;
  LogFile logFile;
  std::unique_ptr<StartGuard> guard;
  std::unique_ptr<engine::SdlRenderer> renderer;
  engine::FontAtlas font;
  std::unique_ptr<engine::DiskCache> fontDisk;  // none with --no-cache
  std::unique_ptr<FontCache> fontCache;
  std::thread fontStore;  // a fresh bake written to the cache while the game runs
  std::string fontStoreNote;
  std::unique_ptr<engine::UiRenderer> ui;
  std::unique_ptr<engine::PictureCache> pictures;
  engine::DrawList drawList;
  std::unique_ptr<engine::OpenAlBackend> audio;  // headless
  std::unique_ptr<engine::LiveAudioBackend> live;  // in a window: the device pulls the mix
  std::unique_ptr<engine::World> world;
  std::unique_ptr<content::Game> game;
  std::unique_ptr<FrameStep> frame;
  std::unique_ptr<ScriptRunner> runner;
  std::string windowStateFile;
  WindowState windowState;  // the place and size as a window, also while fullscreen
  std::vector<WindowState::Area> usable;  // the displays' areas at start
  int framePasses = 0;  // loop passes left to learn the window manager's frame
  bool damageOnly = true;
  SDL_Cursor* handCursor = nullptr;   // over what a click reaches
  SDL_Cursor* arrowCursor = nullptr;

  explicit Session(const Options& o) : options(o) {}

  ~Session() { TearDown(); }

  // The game's own teardown logs too: it runs before the log file is closed.
  void TearDown() {
    if (fontStore.joinable()) fontStore.join();
    if (!fontStoreNote.empty()) engine::LogWarning(fontStoreNote);
    fontStoreNote.clear();
    runner.reset();
    frame.reset();
    game.reset();
    world.reset();
    audio.reset();
    live.reset();  // joins the device's thread
    if (handCursor) SDL_FreeCursor(handCursor);
    if (arrowCursor) SDL_FreeCursor(arrowCursor);
  }
};

void SetWindowIcon(SDL_Window* window) {
  constexpr int kSize = 64;
  std::vector<uint8_t> px = art::AppIconPixels(kSize);
  if (px.empty()) return;
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), kSize, kSize, 32, kSize * 4, SDL_PIXELFORMAT_RGBA32);
  if (!icon) return;
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

// The kept place is the frame's top left: where a window manager puts a window asked to be
// there. SDL places the inside of the frame once it knows the frame's size and the frame
// until then, so the request adds what it knows; a place kept inside the frame would move
// down by the title bar on every launch.
void PlaceWindow(SDL_Window* w, const WindowState& state) {
  if (!state.x || !state.y) return;
  int top = 0, left = 0;
  if (SDL_GetWindowBordersSize(w, &top, &left, nullptr, nullptr) != 0) top = left = 0;
  SDL_SetWindowPosition(w, *state.x + left, *state.y + top);
}

bool Setup(Session& s, std::string& error) {
  // The menu's sounds take longest: they are made while the rest is set up.
  const Options& o = s.options;
  // Sounds made on an earlier run of this build are read back instead of made again.
  std::shared_ptr<engine::ClipStore> cache;
  if (!o.noCache && !engine::ClipDiskCache::DefaultFolder().empty())
    cache = std::make_shared<engine::ClipDiskCache>(engine::ClipDiskCache::DefaultFolder(), engine::ClipDiskCache::ThisBuild());
  std::shared_ptr<content::SoundBank> sounds = content::StartSounds(std::move(cache));
  // A player's terminal hears only what went wrong, log file or not; the file keeps everything.
  engine::LogHub::SetConsoleLevel(o.verbose ? engine::LogLevel::Info : engine::LogLevel::Warning);
  if (o.quiet) engine::LogHub::SetConsoleEnabled(false);
  if (!o.logFile.empty()) {
    std::string why;
    if (!s.logFile.Open(o.logFile, why)) {
      error = "cannot write the log file " + o.logFile + ": " + why;
      return false;
    }
  }
  // A recording named at a link or a device is refused before the run, not after it.
  if (!o.recordWav.empty()) {
    std::string why;
    if (!engine::SafeFile::CheckTarget(o.recordWav, engine::SafeFile::Mode::Replace, why)) {
      error = "cannot record to " + o.recordWav + ": " + why;
      return false;
    }
  }
  if (o.seed) engine::Random::InitState(*o.seed);
  const std::string prefsFile = o.prefsFile.empty() ? engine::Preferences::DefaultPath() : o.prefsFile;
  // Starts that keep dying before their first frame: this one runs on defaults.
  s.guard = std::make_unique<StartGuard>(prefsFile);
  std::vector<std::string> movedAside;
  if (s.guard->tooManyFailed()) movedAside = s.guard->MoveAside({prefsFile, WindowState::PathBeside(prefsFile)});
  OpenPreferences(prefsFile);
  if (!o.screenshotDir.empty()) {
    std::error_code ec;
    fs::create_directories(o.screenshotDir, ec);
    if (!fs::is_directory(o.screenshotDir, ec) || ::access(o.screenshotDir.c_str(), W_OK) != 0) {
      error = "cannot write screenshots into " + o.screenshotDir;
      return false;
    }
  }

  engine::SdlRenderer::Options ro;
  ro.headless = o.headless;
  // Developers compare against whole frames drawn every time with GLIMBO_FULL_REDRAW=1, and
  // measure without waiting for the display with GLIMBO_VSYNC=0.
  s.damageOnly = !std::getenv("GLIMBO_FULL_REDRAW");
  ro.keepFrame = s.damageOnly;
  // GLIMBO_DRAW_PICTURES=1 draws large still pictures into redrawn boxes instead of copying them.
  ro.copyPictures = !std::getenv("GLIMBO_DRAW_PICTURES");
  if (const char* v = std::getenv("GLIMBO_VSYNC")) ro.vsync = std::string(v) != "0";
  ro.width = 1920;
  ro.height = 1080;
  if (!o.headless) {
    s.windowStateFile = WindowState::PathBeside(prefsFile);
    s.windowState = WindowState::Load(s.windowStateFile);
    if (o.sizeGiven) {
      s.windowState.width = o.width;
      s.windowState.height = o.height;
    }
    // Fitted to the displays as they are now: a place on a screen since unplugged, or a
    // size beyond the screen, would start the window where it cannot be used.
    for (int d = 0; d < SDL_GetNumVideoDisplays(); ++d) {
      SDL_Rect r;
      if (SDL_GetDisplayUsableBounds(d, &r) == 0 && r.w > 0 && r.h > 0) s.usable.push_back({r.x, r.y, r.w, r.h});
    }
    s.windowState.ClampTo(s.usable);
    ro.width = s.windowState.width;
    ro.height = s.windowState.height;
  }
#ifdef __GLIBC__
  // Software GL takes its binning memory (64 KB blocks, many a frame) anew on every present
  // and frees it after. At the top of the heap glibc gave it back to the system each time, so
  // every frame faulted in and zeroed those pages again: a third of an idle window's CPU.
  if (!o.headless) mallopt(M_TRIM_THRESHOLD, 32 << 20);
#endif
  s.renderer = engine::SdlRenderer::Create(ro);
  if (!s.renderer) {
    error = "no renderer could be created";
    return false;
  }
  if (SDL_Window* w = s.renderer->window()) {
    SDL_SetWindowMinimumSize(w, WindowState::kMinWidth, WindowState::kMinHeight);
    PlaceWindow(w, s.windowState);
    s.framePasses = 600;
    if (s.windowState.fullscreen) SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP);
    SetWindowIcon(w);
  }
  const double fontsFrom = s.timing.Now();
  // A bake kept by an earlier run of this build is read back instead of made again.
  if (!o.noCache && !engine::DiskCache::DefaultFolder().empty())
    s.fontDisk = std::make_unique<engine::DiskCache>(engine::DiskCache::DefaultFolder(), engine::DiskCache::ThisBuild());
  s.fontCache = std::make_unique<FontCache>(s.fontDisk.get());
  s.fontCache->Load(s.font, engine::FontAtlas::Options{});
  if (s.fontCache->pending()) s.fontStore = std::thread([&s] { s.fontStoreNote = s.fontCache->StorePending(); });
  s.renderer->UploadFont(s.font);
  s.timing.Add(s.timing.fonts, fontsFrom);
  s.ui = std::make_unique<engine::UiRenderer>(&s.font);
  // Developers compare against every picture painted each frame with GLIMBO_PAINT_ALL=1.
  if (!std::getenv("GLIMBO_PAINT_ALL")) {
    s.pictures = std::make_unique<engine::PictureCache>(*s.renderer);
    s.ui->SetPictureCache(s.pictures.get());
  }
  s.drawList.SetFont(&s.font);

  // Headless runs render sound in step with game time; recording keeps it.
  if (o.headless) {
    if (!o.recordWav.empty()) {
      // Streamed to disk as it is rendered: memory stays flat however long the run.
      s.audio = engine::OpenAlBackend::Open(engine::OpenAlBackend::Mode::Loopback);
      const engine::WavTags tags = content::MixTag{}.WavTags("Glimbo session");
      if (s.audio) s.audio->RecordTo(o.recordWav, engine::WavFormat::Pcm16, &tags);
    }
    if (s.audio) engine::AudioBackend::Install(s.audio.get());
  } else {
    s.live = engine::LiveAudioBackend::Open(std::make_unique<engine::SdlAudioDevice>());
    // What the device plays, as it plays it.
    const engine::WavTags tags = content::MixTag{}.WavTags("Glimbo session");
    if (!o.recordWav.empty() && !s.live->RecordTo(o.recordWav, engine::WavFormat::Pcm16, &tags)) {
      error = "cannot write the recording " + o.recordWav;
      return false;
    }
    engine::AudioBackend::Install(s.live.get());
  }

  engine::Platform::SetMode(o.headless ? engine::PlatformMode::Headless : engine::PlatformMode::Desktop);
  if (!o.headless)
    engine::ShareSheet::SetClipboardWriter([](const std::string& text) { return SDL_SetClipboardText(text.c_str()) == 0; });

  s.world = std::make_unique<engine::World>();
  if (!o.headless) {
    s.handCursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
    s.arrowCursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    engine::PointerCursor::SetSetter([&s](engine::CursorShape shape) {
      if (SDL_Cursor* c = shape == engine::CursorShape::Hand ? s.handCursor : s.arrowCursor) SDL_SetCursor(c);
    });
  }
  if (engine::LiveAudioBackend* live = s.live.get()) {
    engine::SoundDevice::Set([live] { return live->deviceState() != engine::LiveAudioBackend::DeviceState::Playing; },
                             [live] { return live->TryDevice(); });
  }
  content::GameSettings gs;
  gs.adsConfigPath = o.adsConfig;
  gs.noDeviceServices = o.headless;
  gs.sounds = std::move(sounds);
  const double sceneFrom = s.timing.Now();
  gs.debug = o.debug;
  gs.language = o.language;
  gs.mixCode = o.mixCode;
  s.game = content::Game::Create(*s.world, gs);
  if (s.guard->tooManyFailed()) {
    std::string kept;
    for (const std::string& m : movedAside) kept += (kept.empty() ? "" : ", ") + m;
    engine::LogWarning("the last " + std::to_string(s.guard->failedBefore()) +
                       " starts ended before their first frame; starting on defaults" +
                       (kept.empty() ? std::string() : " (the settings were moved aside as " + kept + ")"));
    engine::Notice::Show(engine::Format(engine::TrPlural("Glimbo did not start the last time, so it starts with default settings this time",
                                                         "Glimbo did not start the last {0} times, so it starts with default settings this time",
                                                         s.guard->failedBefore()),
                                        s.guard->failedBefore()),
                         8);
  }
  s.timing.Add(s.timing.scene, sceneFrom);
  if (!s.game) {
    error = "the game could not be set up";
    return false;
  }
  FrameStep::Settings fs;
  fs.screenshotEvery = o.screenshotEvery;
  fs.screenshotDir = o.screenshotDir;
  fs.damageOnly = s.damageOnly;
  s.frame = std::make_unique<FrameStep>(*s.world, s.game.get(), s.renderer.get(), *s.ui, s.drawList, fs);
  if (!o.script.empty()) {
    auto script = LoadScript(o.script, error);
    if (!script) return false;
    ScriptRunner::Hooks hooks;
    hooks.screenshot = [&s](const std::string& name, std::string& err) { return s.frame->Screenshot(name, err); };
    hooks.key = [](const std::string& key) { engine::Input::PressKey(key); };
    s.runner = std::make_unique<ScriptRunner>(std::move(*script), *s.world, std::move(hooks));
    s.frame->beforeTick = [&s] {
      switch (s.runner->Step()) {
        case ScriptRunner::Status::Failed:
          std::fprintf(stderr, "glimbo: %s\n", s.runner->error().c_str());
          engine::LogError("script failed: " + s.runner->error());
          return FrameStep::Result::Failed;
        case ScriptRunner::Status::Finished: return FrameStep::Result::Finished;
        default: return FrameStep::Result::Running;
      }
    };
  }
  return true;
}

int ExitCode(FrameStep::Result r) { return r == FrameStep::Result::Failed ? 1 : 0; }

// The first frame of the menu, timed when asked: the tick and its draw list, then the
// drawing of that list (in software here; a window's GPU does that part).
void ReportFirstFrame(Session& s, double from) {
  if (!s.options.timing) return;
  s.drawList.SetPixelScale(s.renderer->PixelScale());
  s.ui->Build(*s.world, s.drawList);
  s.timing.Add(s.timing.firstFrame, from);
  const double rasterFrom = s.timing.Now();
  s.renderer->BeginFrame();
  s.renderer->Submit(s.drawList);
  s.timing.Add(s.timing.raster, rasterFrom);
  s.timing.Print(stderr);
}

int RunHeadless(Session& s) {
  const double soundsFrom = s.timing.Now();
  s.game->WaitPrepared();
  s.timing.Add(s.timing.sounds, soundsFrom);
  s.timing.soundsReadyAt = s.timing.Now();
  const double dt = 1.0 / s.options.fps;
  // Without a script a headless run shows the menu for a while and ends.
  const double limit = s.runner ? 3600.0 : 10.0;
  bool first = true;
  while (s.world->time() < limit && !QuitSignals::received() && !engine::Application::quitRequested()) {
    // A stage just chosen: game time waits for its sounds.
    if (s.game->Preparing()) s.game->WaitPrepared();
    const double frameFrom = s.timing.Now();
    const FrameStep::Result r = s.frame->Step(dt, false);
    s.guard->Started();
    if (r != FrameStep::Result::Running) return ExitCode(r);
    if (first) ReportFirstFrame(s, frameFrom);
    first = false;
  }
  if (s.world->time() >= limit && s.runner) {
    std::fprintf(stderr, "glimbo: the script did not end within %.0f s of game time\n", limit);
    return 1;
  }
  return 0;
}

// Window points (mouse events) to output pixels: high-DPI windows have more of the latter.
engine::Vec2 ToOutput(const Session& s, float x, float y) {
  const engine::Vec2 out = s.renderer->OutputSize(), win = s.renderer->WindowSize();
  if (win.x <= 0 || win.y <= 0) return {x, y};
  return {x * out.x / win.x, y * out.y / win.y};
}

bool IsFullscreen(SDL_Window* w) { return (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }

// A window manager tells its frame's size only once the window is shown: then the title bar
// and borders must fit on the display too, or a window as big as the area opens with its
// bottom off the screen. Without a manager the frame stays unknown and nothing changes.
void FitFrameOnceKnown(Session& s) {
  if (s.framePasses <= 0) return;
  --s.framePasses;
  SDL_Window* w = s.renderer->window();
  WindowState::Frame frame;
  if (SDL_GetWindowBordersSize(w, &frame.top, &frame.left, &frame.bottom, &frame.right) != 0) return;
  if (frame.top <= 0 && frame.left <= 0 && frame.bottom <= 0 && frame.right <= 0) return;
  s.framePasses = 0;
  if (IsFullscreen(w) || (SDL_GetWindowFlags(w) & SDL_WINDOW_MAXIMIZED)) return;
  WindowState fitted = s.windowState;
  fitted.ClampTo(s.usable, frame);
  if (fitted.width != s.windowState.width || fitted.height != s.windowState.height)
    SDL_SetWindowSize(w, fitted.width, fitted.height);
  if (fitted.x != s.windowState.x || fitted.y != s.windowState.y) PlaceWindow(w, fitted);
  s.windowState = fitted;
}

// The window's place and size while it is a window (not fullscreen, not maximised).
void KeepWindowedPlace(Session& s) {
  SDL_Window* w = s.renderer->window();
  if (IsFullscreen(w) || (SDL_GetWindowFlags(w) & SDL_WINDOW_MAXIMIZED)) return;
  int x = 0, y = 0;
  SDL_GetWindowSize(w, &s.windowState.width, &s.windowState.height);
  SDL_GetWindowPosition(w, &x, &y);
  int top = 0, left = 0;
  if (SDL_GetWindowBordersSize(w, &top, &left, nullptr, nullptr) != 0) top = left = 0;
  s.windowState.x = x - left;
  s.windowState.y = y - top;
}

void ToggleFullscreen(Session& s) {
  SDL_Window* w = s.renderer->window();
  if (IsFullscreen(w)) {
    SDL_SetWindowFullscreen(w, 0);
    SDL_SetWindowSize(w, s.windowState.width, s.windowState.height);
    PlaceWindow(w, s.windowState);
  } else {
    KeepWindowedPlace(s);
    SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP);
  }
  s.frame->Invalidate();
}

// Resting while minimised or hidden; a new picture when shown, exposed or resized.
void OnWindowEvent(Session& s, const SDL_WindowEvent& e) {
  // Hidden or left: the player may not come back, so what they did is saved now.
  if (e.event == SDL_WINDOWEVENT_FOCUS_LOST || e.event == SDL_WINDOWEVENT_MINIMIZED) engine::Preferences::Flush();
  switch (e.event) {
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN: s.frame->SetResting(true); break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_MAXIMIZED:
      s.frame->SetResting(false);
      s.frame->Invalidate();
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED: s.frame->Invalidate(); break;
    default: break;
  }
}

bool OnEvent(Session& s, const SDL_Event& e, SDL_FingerID& firstFinger) {
  FrameStep& f = *s.frame;
  switch (e.type) {
    case SDL_QUIT: return false;
    case SDL_WINDOWEVENT: OnWindowEvent(s, e.window); break;
    case SDL_APP_WILLENTERBACKGROUND: engine::Preferences::Flush(); break;
    case SDL_AUDIODEVICEADDED:
      if (!e.adevice.iscapture && s.live) s.live->DevicesChanged();
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which != SDL_TOUCH_MOUSEID) f.PointerMove(ToOutput(s, float(e.motion.x), float(e.motion.y)));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      const engine::Vec2 p = ToOutput(s, float(e.button.x), float(e.button.y));
      if (e.type == SDL_MOUSEBUTTONDOWN)
        f.PointerDown(p);
      else
        f.PointerUp(p);
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // The first touch acts as the pointer.
      if (e.type == SDL_FINGERDOWN && firstFinger == -1) firstFinger = e.tfinger.fingerId;
      if (e.tfinger.fingerId != firstFinger) break;
      const engine::Vec2 out = s.renderer->OutputSize();
      const engine::Vec2 p{e.tfinger.x * out.x, e.tfinger.y * out.y};
      if (e.type == SDL_FINGERDOWN) {
        f.PointerMove(p);
        f.PointerDown(p);
      } else if (e.type == SDL_FINGERMOTION) {
        f.PointerMove(p);
      } else {
        f.PointerUp(p);
        firstFinger = -1;
      }
      break;
    }
    case SDL_TEXTINPUT: f.Text(e.text.text); break;
    case SDL_KEYDOWN: {
      const SDL_Keycode k = e.key.keysym.sym;
      if (!e.key.repeat && (k == SDLK_F11 || ((k == SDLK_RETURN || k == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT)))) {
        ToggleFullscreen(s);
        break;
      }
      // Ctrl+V pastes into a field that takes text.
      if (k == SDLK_v && (e.key.keysym.mod & KMOD_CTRL)) {
        if (char* clip = SDL_GetClipboardText()) {
          f.Text(clip);
          SDL_free(clip);
        }
        break;
      }
      // Shift+Tab walks the keyboard focus backwards; other keys go by their name.
      if (k == SDLK_TAB && (e.key.keysym.mod & KMOD_SHIFT))
        f.Key("Shift+Tab");
      else if (k == SDLK_q && (e.key.keysym.mod & KMOD_CTRL))
        f.Key("Ctrl+Q");
      else
        f.Key(SDL_GetKeyName(k));
      break;
    }
    default: break;
  }
  return true;
}

// GLIMBO_FRAME_STATS=1: a line a second on standard error with the frames shown and the
// process's CPU time in that second (what the present benchmark reads).
class FrameStats {
 public:
  explicit FrameStats(const FrameStep& frame) : frame_(frame), on_(std::getenv("GLIMBO_FRAME_STATS") != nullptr) {
    from_ = Clock::now();
    cpuFrom_ = Cpu();
  }
  void Tick() {
    if (!on_) return;
    const auto now = Clock::now();
    const double wall = std::chrono::duration<double>(now - from_).count();
    if (wall < 1.0) return;
    const double cpu = Cpu();
    std::fprintf(stderr, "frames: presents %llu wall-ms %.1f cpu-ms %.1f pixels %llu\n",
                 static_cast<unsigned long long>(frame_.presents() - presents_), wall * 1e3, (cpu - cpuFrom_) * 1e3,
                 static_cast<unsigned long long>(frame_.drawnPixels() - pixels_));
    from_ = now;
    cpuFrom_ = cpu;
    presents_ = frame_.presents();
    pixels_ = frame_.drawnPixels();
  }

 private:
  using Clock = std::chrono::steady_clock;
  static double Cpu() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
  }
  const FrameStep& frame_;
  const bool on_;
  Clock::time_point from_;
  double cpuFrom_ = 0;
  uint64_t presents_ = 0, pixels_ = 0;
};

int RunWindow(Session& s) {
  using Clock = std::chrono::steady_clock;
  // The preparing screen is paced here, not by vsync.
  constexpr auto kPreparingFrame = std::chrono::milliseconds(33);
  auto last = Clock::now();
  SDL_FingerID firstFinger = -1;
  FrameStats stats(*s.frame);
  bool idle = false;  // the last frame showed nothing new
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(s.renderer->window());
  const int hz = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
  const auto framePeriod = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / hz));
  auto lastShown = Clock::now() - framePeriod;
  while (!QuitSignals::received()) {
    SDL_Event e;
    // At rest the loop sleeps on the event queue; with nothing new on screen, until input or
    // the next step of what moves on its own.
    if (s.frame->resting() && SDL_WaitEventTimeout(&e, 250)) {
      if (!OnEvent(s, e, firstFinger)) return 0;
    } else if (!s.frame->resting() && idle) {
      const int ms = std::max(1, static_cast<int>(std::ceil(s.frame->UntilNextDecorationStep() * 1000)));
      if (SDL_WaitEventTimeout(&e, ms) && !OnEvent(s, e, firstFinger)) return 0;
    }
    while (SDL_PollEvent(&e))
      if (!OnEvent(s, e, firstFinger)) return 0;
    FitFrameOnceKnown(s);
    const auto now = Clock::now();
    const double dt = std::chrono::duration<double>(now - last).count();
    last = now;
    if (s.frame->resting()) continue;
    const bool preparing = s.frame->preparing();
    const FrameStep::Result r = s.frame->Step(dt);
    s.guard->Started();
    if (r != FrameStep::Result::Running) return ExitCode(r);
    if (engine::Application::quitRequested()) return 0;  // as the window's close
    stats.Tick();
    idle = !preparing && !s.frame->drewLastStep();
    if (preparing) {
      std::this_thread::sleep_until(now + kPreparingFrame);
    } else if (s.frame->drewLastStep()) {
      // Without vsync nothing would hold back frames that show motion: no more than the
      // display can show.
      const auto next = lastShown + framePeriod;
      lastShown = std::max(next, Clock::now() - framePeriod);
      if (next > Clock::now()) std::this_thread::sleep_until(next);
    }
  }
  return 0;
}

// A window needs a display; without one SDL would run on a display-free driver, unseen.
bool HaveDisplay() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && *driver) {
    const std::string d = driver;
    return d != "offscreen" && d != "dummy" && d != "evdev";
  }
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

}  // namespace

int RunGame(const Options& options) {
  // The launcher entry's StartupWMClass: a dock matches the window to the entry by it.
  setenv("SDL_VIDEO_X11_WMCLASS", "org.glimbo.Glimbo", 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", "org.glimbo.Glimbo", 0);
  // A display named but out of reach (a closed X server) counts as none.
  if (!options.headless && (!HaveDisplay() || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)) {
    std::fprintf(stderr, "no display: run with --headless, or set DISPLAY\n");
    return 2;
  }
  // Headless needs no display and no sound card.
  if (options.headless) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
  }
  // A missing sound card is reported once by the audio backend; OpenAL's own lines are noise.
  setenv("ALSOFT_LOGLEVEL", "0", 0);
  // Without a GPU, Mesa rasterises on one thread per core; frames this small cost more in
  // hand-offs between those threads than they gain (the idle menu took half again the CPU).
  setenv("LP_NUM_THREADS", "1", 0);
  Session s(options);
  std::string error;
  if (!Setup(s, error)) {
    std::fprintf(stderr, "glimbo: %s\n", error.c_str());
    if (s.guard) s.guard->Started();  // refused, not crashed
    return 1;
  }
  KeepLoadedLibrariesForLeakCheck();
  int code = options.headless ? RunHeadless(s) : RunWindow(s);
  if (int sig = QuitSignals::received()) engine::Log(std::string("Quit on ") + QuitSignals::name(sig));
  if (!s.windowStateFile.empty() && s.renderer->window()) {
    KeepWindowedPlace(s);
    s.windowState.fullscreen = IsFullscreen(s.renderer->window());
    if (!s.windowState.Save(s.windowStateFile)) engine::LogWarning("the window's place could not be kept");
  }
  s.world->Quit();
  engine::Preferences::Flush();
  if (!options.recordWav.empty()) {
    // The file says how long the session ran.
    auto length = [](size_t frames) {
      content::MixTag tag;
      tag.frames = static_cast<uint32_t>(frames);
      return tag.Body();
    };
    const bool recorded = s.live ? s.live->FinishRecording(length)
                                 : s.audio && s.audio->recordingToFile() && s.audio->FinishRecording(length);
    if (!recorded) {
      std::fprintf(stderr, "glimbo: could not record the mix to %s\n", options.recordWav.c_str());
      if (code == 0) code = 1;
    }
  }
  s.TearDown();
  s.guard->Started();  // a normal end, whatever came before it
  if (!s.logFile.Close() && code == 0) code = 1;
  if (!options.headless) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return code;
}

}  // namespace glimbo
