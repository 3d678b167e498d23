// glimbo in the browser: the same game, driven by the page's animation frames.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>
#include <cstdlib>
#include <sys/stat.h>

#include "apps/web/WebCatalogs.h"
#include "apps/web/WebPlatform.h"
#include "apps/web/WebShelf.h"
#include "apps/web/WorkerSounds.h"
#include "apps/web/WorkletAudio.h"
#include "apps/shell/FrameStep.h"
#include "content/Game.h"
#include "content/MixShelf.h"
#include "content/SoundBank.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Translations.h"
#include "game/flow/GameManager.h"
#include "game/flow/MixCodePlayer.h"
#include "game/foundation/StoredValues.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/platform/Application.h"
#include "engine/platform/Platform.h"
#include "engine/render/DrawList.h"
#include "engine/render/FontAtlas.h"
#include "engine/render/PictureCache.h"
#include "engine/render/UiRenderer.h"
#include "engine/render/WebGlRenderer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLayout.h"

namespace {

constexpr const char* kCanvas = "#canvas";
constexpr const char* kPrefsDir = "/prefs";
constexpr const char* kPrefsFile = "/prefs/glimbo-prefs.json";
// Preparation takes this much of each frame, so the page stays responsive.
constexpr double kPrepareBudget = 0.008;
// The stage made ahead while the menu waits.
constexpr int kFirstStage = 1;
// A stalled tab must not jump the game ahead.
constexpr float kMaxStep = 0.1f;

struct Web {
  std::unique_ptr<engine::WebGlRenderer> renderer;
  engine::FontAtlas font;
  std::unique_ptr<engine::UiRenderer> ui;
  std::unique_ptr<engine::PictureCache> pictures;  // still pictures baked on the GPU
  engine::DrawList drawList;
  std::unique_ptr<webpage::WorkletAudio> audio;
  std::unique_ptr<engine::World> world;
  std::unique_ptr<content::Game> game;
  std::shared_ptr<content::SoundBank> sounds;  // made in workers; null: the game's own
  std::unique_ptr<glimbo::FrameStep> frame;
  double lastMs = 0;
  int prefsWrites = 0;  // the store's writes when the file was last written back
  bool announcedReady = false;
  bool drewFirstFrame = false;
  bool insetsRead = false;
  int cssWidth = 0, cssHeight = 0;  // canvas element size in CSS pixels
  bool sizeKnown = false;           // until the window changes size
  double nextSizeCheckMs = 0;
  int fontRow = 0;                  // the fonts' page uploaded up to here
  long touchId = -1;                // the touch that acts as the pointer
};

Web* web = nullptr;

// Keeps the drawing buffer at the element's size in device pixels, and the game clear of
// the screen's notches. Reading the element's size makes the browser lay out the page, so it
// is read when the window changed, and otherwise twice a second (a change no event told of).
void Resize() {
  const double now = emscripten_get_now();
  if (web->sizeKnown && now < web->nextSizeCheckMs) return;
  web->sizeKnown = true;
  web->nextSizeCheckMs = now + 500;
  double w = 0, h = 0;
  emscripten_get_element_css_size(kCanvas, &w, &h);
  const double dpr = webpage::PixelRatio();
  const bool changed = static_cast<int>(w) != web->cssWidth || static_cast<int>(h) != web->cssHeight;
  web->cssWidth = static_cast<int>(w);
  web->cssHeight = static_cast<int>(h);
  const int pw = std::max(1, static_cast<int>(std::lround(w * dpr)));
  const int ph = std::max(1, static_cast<int>(std::lround(h * dpr)));
  int cw = 0, ch = 0;
  emscripten_get_canvas_element_size(kCanvas, &cw, &ch);
  if (cw != pw || ch != ph) emscripten_set_canvas_element_size(kCanvas, pw, ph);
  web->renderer->SetOutputSize(pw, ph);
  if ((changed || !web->insetsRead) && web->frame) {
    web->insetsRead = true;
    const webpage::Insets in = webpage::SafeInsets();
    const double sx = w > 0 ? pw / w : 1, sy = h > 0 ? ph / h : 1;
    web->frame->SetSafeInsets(static_cast<float>(in.left * sx), static_cast<float>(in.right * sx),
                              static_cast<float>(in.top * sy), static_cast<float>(in.bottom * sy));
  }
}

// CSS pixels relative to the canvas element to the drawing buffer's pixels (origin top left).
engine::Vec2 ToOutput(double x, double y) {
  const engine::Vec2 out = web->renderer->OutputSize();
  const float sx = web->cssWidth > 0 ? out.x / static_cast<float>(web->cssWidth) : 1;
  const float sy = web->cssHeight > 0 ? out.y / static_cast<float>(web->cssHeight) : 1;
  return {static_cast<float>(x) * sx, static_cast<float>(y) * sy};
}

bool Ready() { return web && web->game && !web->game->Preparing(); }

// What a tap changes in the sound leaves from its own handler, not with the next frame: a press
// or a release is handled as it comes; the game reads keys in its tick, so for a key the world
// ticks here (the drawing waits for the next animation frame).
void PostNow() {
  if (web->audio) web->audio->Flush();
}
void TickNow() {
  if (!Ready() || web->frame->resting()) return;
  const double now = emscripten_get_now();
  web->frame->Step((now - web->lastMs) / 1000.0, false);
  web->lastMs = now;
  PostNow();
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void*) {
  if (!web || !web->frame) return EM_TRUE;
  const engine::Vec2 p = ToOutput(e->targetX, e->targetY);
  switch (type) {
    case EMSCRIPTEN_EVENT_MOUSEMOVE: web->frame->PointerMove(p); break;
    case EMSCRIPTEN_EVENT_MOUSEDOWN:
      if (e->button == 0) web->frame->PointerDown(p), PostNow();
      break;
    case EMSCRIPTEN_EVENT_MOUSEUP:
      if (e->button == 0) web->frame->PointerUp(p), PostNow();
      break;
    default: break;
  }
  return EM_TRUE;
}

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void*) {
  if (!web || !web->frame) return EM_TRUE;
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    if (!t.isChanged) continue;
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART && web->touchId == -1) web->touchId = t.identifier;
    if (t.identifier != web->touchId) continue;
    const engine::Vec2 p = ToOutput(t.targetX, t.targetY);
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
      web->frame->PointerMove(p);
      web->frame->PointerDown(p);
    } else if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
      web->frame->PointerMove(p);
    } else {
      web->frame->PointerUp(p);
      web->touchId = -1;
    }
  }
  PostNow();
  return EM_TRUE;  // no emulated mouse events after touches
}

// The browser's key names to the game's (the desktop's SDL names). Keys the game does not use
// are left to the browser (F11, shortcuts); those it uses do not scroll or leave the page.
const char* GameKey(const EmscriptenKeyboardEvent& e) {
  const std::string key = e.key;
  if (key == "Tab") return e.shiftKey ? "Shift+Tab" : "Tab";
  if (e.ctrlKey || e.altKey || e.metaKey) return nullptr;
  if (key == "Escape") return "Escape";
  if (key == " ") return "Space";
  if (key == "Enter") return "Return";
  if (key == "ArrowLeft") return "Left";
  if (key == "ArrowRight") return "Right";
  if (key == "ArrowUp") return "Up";
  if (key == "ArrowDown") return "Down";
  if (key == "s" || key == "S") return "S";
  if (key == "r" || key == "R") return "R";
  if (key == "Backspace") return "Backspace";
  return nullptr;
}

// A hidden page rests as a minimised window does: sound suspended, game time held; both
// come back together, with no jump for the time away.
void SyncPrefsIfChanged();

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
  if (!web || !web->frame) return EM_FALSE;
  const bool hidden = e->hidden != 0;
  if (hidden) SyncPrefsIfChanged();  // no frames come while hidden
  if (hidden == web->frame->resting()) return EM_FALSE;
  web->frame->SetResting(hidden);
  web->lastMs = emscripten_get_now();
  std::printf(hidden ? "glimbo: resting\n" : "glimbo: playing\n");
  return EM_FALSE;
}

EM_BOOL OnWindowSize(int, const EmscriptenUiEvent*, void*) {
  if (web) web->sizeKnown = false;
  return EM_FALSE;
}

EM_BOOL OnKey(int, const EmscriptenKeyboardEvent* e, void*) {
  if (!web || !web->frame) return EM_FALSE;
  // A printable key is also text, for a field that takes it (a mix code).
  const std::string key = e->key;
  const bool text = key.size() == 1 && !e->ctrlKey && !e->metaKey && !e->altKey;
  if (text) web->frame->Text(key);
  const char* name = GameKey(*e);
  if (!name) return EM_FALSE;
  if (!e->repeat) web->frame->Key(name), TickNow();
  return EM_TRUE;
}

}  // namespace

// Text pasted on the page, and a page address whose "#mix=" part changed.
extern "C" EMSCRIPTEN_KEEPALIVE void glimbo_type(const char* text) {
  if (web && web->frame && text) web->frame->Text(text);
}
extern "C" EMSCRIPTEN_KEEPALIVE void glimbo_play_link(const char* link) {
  if (!web || !web->world || !link) return;
  if (GameManager* gm = GameManager::Instance())
    if (MixCodePlayer* codes = gm->GetComponent<MixCodePlayer>()) codes->Play(link);
}

namespace {

// The preferences folder lives in the browser's database; a changed file is written back
// on the frame it changed (one write at a time), so an answer given a moment before a reload
// stays answered.
void SyncPrefsIfChanged() {
  // Counted by the store's own writes, not the file's time: the page's file system keeps
  // whole seconds, and a save a moment after another tab's was never sent.
  const int writes = engine::Preferences::writeCount();
  if (writes == web->prefsWrites) return;
  // Once stored, the other tabs of the game are sent the file, to take up what changed.
  const int started = EM_ASM_INT({
    if (Module.glimboSyncing) return 0;
    Module.glimboSyncing = true;
    FS.syncfs(false, function(err) {
      Module.glimboSyncing = false;
      if (err) return console.warn('glimbo: preferences not stored: ' + err);
      try {
        if (Module.glimboTabs) Module.glimboTabs.postMessage(FS.readFile(UTF8ToString($0), { encoding: 'utf8' }));
      } catch (e) {}
    });
    return 1;
  }, kPrefsFile);
  if (started) web->prefsWrites = writes;
}

void BeginSound(void*) {
  if (web->audio) web->audio->BeginOutput();
}

void AnnounceFirstFrame() {
  if (web->drewFirstFrame) return;
  web->drewFirstFrame = true;
  webpage::AnnounceFirstFrame();
  emscripten_async_call(BeginSound, nullptr, 0);  // a long task: after the first frame
}

void Frame() {
  const double now = emscripten_get_now();
  SyncPrefsIfChanged();
  const double dt = (now - web->lastMs) / 1000.0;
  web->lastMs = now;
  Resize();
  webpage::PumpWorkerSounds();
  web->frame->Step(dt);
  if (web->audio) web->audio->Flush();
  AnnounceFirstFrame();
  if (!web->announcedReady && !web->frame->preparing()) {
    web->announcedReady = true;
    std::printf("glimbo: sounds ready\n");
    webpage::AnnounceReady();
    // The saved mixes are taken up once the game runs: none of it weighs on the start.
    webpage::OpenShelf();
    // While the menu waits for a tap, the workers make the first stage's sounds (the card a
    // new player takes): a phone's tap then shows the stage without waiting for synthesis.
    // Pointing at another card makes that one instead.
    GameManager* gm = GameManager::Instance();
    if (web->sounds && gm && !gm->CurrentStage()) web->sounds->Prefetch(kFirstStage);
  }
}

}  // namespace

// For the page and its tests: where an active object is, in CSS pixels from the canvas
// element's top-left corner: its centre, then its width and height (0 for objects without a
// rectangle). Null when there is no such object.
extern "C" EMSCRIPTEN_KEEPALIVE const float* glimbo_locate(const char* name) {
  static float out[4];
  if (!web || !web->world) return nullptr;
  engine::GameObject* g = web->world->FindObject(name);
  if (!g || !g->activeInHierarchy()) return nullptr;
  engine::Rect r{};
  if (auto* rect = g->GetComponent<engine::RectTransform>()) {
    r = rect->GetWorldRect();
  } else {
    const engine::Vec2 p = g->transform().position().xy();
    r = {p.x, p.y, 0, 0};
  }
  const engine::Vec2 outSize = web->renderer->OutputSize();
  const float sx = static_cast<float>(web->cssWidth) / outSize.x, sy = static_cast<float>(web->cssHeight) / outSize.y;
  const engine::CanvasFit fit = web->renderer->Fit();
  const engine::Vec2 lo = fit.CanvasToTopDown({r.x, r.y});
  const engine::Vec2 hi = fit.CanvasToTopDown({r.x + r.width, r.y + r.height});
  out[0] = (lo.x + hi.x) * 0.5f * sx;
  out[1] = (lo.y + hi.y) * 0.5f * sy;
  out[2] = std::abs(hi.x - lo.x) * sx;
  out[3] = std::abs(hi.y - lo.y) * sy;
  return out;
}

// A take's block from the audio worklet: the page copies it into the buffer, then delivers it.
extern "C" EMSCRIPTEN_KEEPALIVE float* glimbo_take_buffer() { return web && web->audio ? web->audio->TapBuffer() : nullptr; }
extern "C" EMSCRIPTEN_KEEPALIVE void glimbo_take_block(int frames, double contextFrame) {
  if (web && web->audio) web->audio->DeliverBlock(frames, contextFrame);
}

// For the page's checks: every shown text set smaller than `minCss` CSS pixels (its font
// size as drawn), one "name=size" a line.
extern "C" EMSCRIPTEN_KEEPALIVE const char* glimbo_small_texts(double minCss) {
  static std::string out;
  out.clear();
  if (!web || !web->world || !web->renderer) return out.c_str();
  const engine::CanvasFit fit = web->renderer->Fit();
  const engine::Vec2 outSize = web->renderer->OutputSize();
  const float sy = static_cast<float>(web->cssHeight) / outSize.y;
  // CSS pixels per canvas unit, upright.
  const float perUnit = std::abs(fit.CanvasToTopDown({0, 1}).y - fit.CanvasToTopDown({0, 0}).y) * sy;
  std::vector<engine::Text*> texts;
  std::vector<engine::GlyphBox> glyphs;
  for (const auto& root : web->world->roots()) root->GetComponentsInChildren(texts);
  for (engine::Text* t : texts) {
    if (!t->enabled() || t->displayedText().empty() || t->drawColor().a <= 0) continue;
    const float size = engine::LayoutText(*t, glyphs) * std::abs(t->gameObject().transform().lossyScale().y) * perUnit;
    if (size < minCss) {
      char line[32];
      std::snprintf(line, sizeof line, "=%.1f\n", size);
      out += t->gameObject().name() + line;
    }
  }
  return out.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE int glimbo_ready() { return Ready() ? 1 : 0; }

// Another tab stored the preferences (the page put its file in place): what this tab has not
// changed is taken up, the volumes and sliders too.
extern "C" EMSCRIPTEN_KEEPALIVE void glimbo_prefs_stored() {
  if (!web || !web->game) return;
  engine::Preferences::Reload();
}

// Whether the player is on the menu (no stage under way): the page offers a new build only there.
extern "C" EMSCRIPTEN_KEEPALIVE int glimbo_on_menu() {
  if (!Ready()) return 0;
  GameManager* gm = GameManager::Instance();
  return gm && !gm->CurrentStage() ? 1 : 0;
}

// Game seconds so far (tests: a resting page holds them).
extern "C" EMSCRIPTEN_KEEPALIVE double glimbo_game_time() { return web && web->world ? web->world->time() : 0; }

namespace {

// The start comes in steps, each its own task, so the page keeps answering while it runs:
// the sound workers and the audio worklet first (they load beside the rest), then the
// preferences and the WebGL context, then the fonts, then the game.
void StartGame(void*) {
  EM_ASM({ performance.mark('glimbo-start-game'); });
  web->world = std::make_unique<engine::World>();
  content::GameSettings gs;
  gs.noDeviceServices = true;
  gs.touchLayout = webpage::TouchScreen();
  gs.privacyPolicyPage = webpage::PageAddress("privacy.html");
  gs.languages = webpage::PageLanguages();
  gs.sounds = web->sounds;
  gs.shareAddress = webpage::PageAddress("./");  // the game's own page
  gs.pageAddress = webpage::PageAddress("");
  if (const std::string hash = webpage::PageHash(); hash.rfind("#mix=", 0) == 0) gs.mixCode = hash;
  // Links, sharing, vibration and files the browser's way, known to the scene as it is built.
  webpage::InstallPlatform();
  webpage::InstallFileOffer();
  content::SetShelfBudget(*web->world, webpage::kShelfBytes);
  // Catalogs come over the network, beside the page.
  engine::Translations& languages = web->world->host().Get<engine::Translations>();
  languages.SetLoader(webpage::FetchCatalog);
  web->game = content::Game::Create(*web->world, gs);
  webpage::FollowLanguage(languages);
  if (!web->game) {
    std::fprintf(stderr, "glimbo: the game could not be set up\n");
    webpage::AnnounceFailure("the game could not be set up");
    return;
  }
  glimbo::FrameStep::Settings fs;
  fs.maxStep = kMaxStep;
  fs.prepareBudget = kPrepareBudget;
  web->frame = std::make_unique<glimbo::FrameStep>(*web->world, web->game.get(), web->renderer.get(), *web->ui,
                                                   web->drawList, fs);
  // The frame's sound changes go to the worklet before the drawing, not after it.
  web->frame->afterTick = [] {
    if (web->audio) web->audio->Flush();
  };

  emscripten_set_mousedown_callback(kCanvas, nullptr, EM_TRUE, OnMouse);
  emscripten_set_mousemove_callback(kCanvas, nullptr, EM_TRUE, OnMouse);
  emscripten_set_mouseup_callback(kCanvas, nullptr, EM_TRUE, OnMouse);
  emscripten_set_touchstart_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
  emscripten_set_touchmove_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
  emscripten_set_touchend_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
  emscripten_set_touchcancel_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnKey);
  emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
  emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnWindowSize);
  EM_ASM({
    window.addEventListener('paste', function(e) {
      var text = (e.clipboardData || window.clipboardData).getData('text') || '';
      Module.ccall('glimbo_type', null, ['string'], [text.slice(0, 4096)]);
    });
    window.addEventListener('hashchange', function() {
      if (location.hash.indexOf('#mix=') === 0) Module.ccall('glimbo_play_link', null, ['string'], [location.hash]);
    });
  });

  web->lastMs = emscripten_get_now();
  web->sizeKnown = false;  // the first frame reads the size and the notches
  emscripten_set_main_loop(Frame, 0, 0);  // the browser's animation frames
}

// The page's tasks before the first frame stay short: work in steps goes on until this much
// of a task is spent (the browser counts 50 ms as long; a phone is several times slower).
constexpr double kStartTaskMs = 8;
constexpr int kFontRowsPerStep = 64;

void FinishDrawing(void*);

// The fonts' page goes to the GPU a strip of rows at a time.
void UploadFont(void*) {
  const double until = emscripten_get_now() + kStartTaskMs;
  do {
    web->fontRow = web->renderer->UploadFontRows(web->font, web->fontRow, kFontRowsPerStep);
  } while (web->fontRow < web->font.height() && emscripten_get_now() < until);
  emscripten_async_call(web->fontRow < web->font.height() ? UploadFont : FinishDrawing, nullptr, 0);
}

// The fonts are baked in small steps, as many a task as fit in its share.
void BakeFonts(void*) {
  const double until = emscripten_get_now() + kStartTaskMs;
  bool done = false;
  while (!(done = web->font.BakeStep()) && emscripten_get_now() < until) {
  }
  if (!done) {
    emscripten_async_call(BakeFonts, nullptr, 0);
    return;
  }
  web->fontRow = 0;
  emscripten_async_call(web->renderer->BeginFontUpload(web->font) ? UploadFont : FinishDrawing, nullptr, 0);
}

void FinishDrawing(void*) {
  web->ui = std::make_unique<engine::UiRenderer>(&web->font);
  web->pictures = std::make_unique<engine::PictureCache>(*web->renderer);
  web->ui->SetPictureCache(web->pictures.get());
  web->drawList.SetFont(&web->font);
  emscripten_async_call(StartGame, nullptr, 0);
}

void StartDrawing(void*) {
  EM_ASM({ performance.mark('glimbo-start-drawing'); });
  web->font.BeginLoad(engine::FontAtlas::Options{});
  emscripten_async_call(BakeFonts, nullptr, 0);
}

void StartRenderer(void*) {
  EM_ASM({ performance.mark('glimbo-start-renderer'); });
  engine::Preferences::SetRules(StoredValues::Rules());
  engine::Preferences::Open(kPrefsFile);
  web->prefsWrites = engine::Preferences::writeCount();
  // Tabs of the game tell each other when they stored the preferences.
  EM_ASM({
    if (typeof BroadcastChannel === 'undefined') return;
    Module.glimboTabs = new BroadcastChannel('glimbo-prefs');
    Module.glimboTabs.onmessage = function(e) {
      if (typeof e.data !== 'string' || e.data.length > $1) return;
      try {
        FS.writeFile(UTF8ToString($0), e.data);
      } catch (x) {
        return;
      }
      Module.ccall('glimbo_prefs_stored', null, [], []);
    };
  }, kPrefsFile, static_cast<int>(engine::Preferences::kMaxFileBytes));

  web->renderer = engine::WebGlRenderer::Create(kCanvas);
  if (!web->renderer) {
    std::fprintf(stderr, "glimbo: no WebGL\n");
    webpage::AnnounceFailure("this browser cannot draw the game (no WebGL)");
    return;
  }
  // The whole screen, 4:3 to 21:9: the canvas takes the page's shape.
  web->renderer->SetCanvasShape(engine::CanvasFit::Shape::FollowOutput);
  Resize();
  // The GPU's first draw sets up its pipeline (long on a software GPU): one small draw now,
  // while the fonts bake, keeps that out of the first frame.
  engine::DrawList warm;
  warm.AddRectFilled({0, 0, 1, 1}, engine::Color::Black());
  web->renderer->BeginFrame();
  web->renderer->Submit(warm);
  emscripten_async_call(StartDrawing, nullptr, 0);
}

}  // namespace

// The rest of the start, once the stored preferences are loaded (or could not be).
extern "C" EMSCRIPTEN_KEEPALIVE void glimbo_start() {
  EM_ASM({ performance.mark('glimbo-start'); });
#ifndef __EMSCRIPTEN_PTHREADS__
  // The sounds are made in Web Workers (or come from the browser's sound cache).
  web->sounds = std::make_shared<content::SoundBank>();
  webpage::StartWorkerSounds(*web->sounds);
#endif
  // The mix plays in an audio worklet; the page resumes its context on the first tap.
  web->audio = webpage::WorkletAudio::Open();
  // Without worklets (a page the browser does not count as secure) the game plays silently.
  if (web->audio)
    engine::AudioBackend::Install(web->audio.get());
  else
    std::fprintf(stderr, "glimbo: no audio worklet here: the game plays without sound\n");

  emscripten_async_call(StartRenderer, nullptr, 0);
}

int main() {
  web = new Web();  // lives as long as the page
  mkdir(kPrefsDir, 0755);
  // Saves and takes go where the shelf keeps them (see WebShelf).
  setenv("XDG_MUSIC_DIR", webpage::kMusicDir, 1);
  // Without a database (private windows, file pages) the folder stays in memory.
  EM_ASM({
    var dir = UTF8ToString($0);
    try {
      FS.mount(IDBFS, {}, dir);
    } catch (e) {
      console.warn('glimbo: preferences kept for this visit only: ' + e);
      Module.ccall('glimbo_start', null, [], []);
      return;
    }
    FS.syncfs(true, function(err) {
      if (err) console.warn('glimbo: stored preferences not read: ' + err);
      Module.ccall('glimbo_start', null, [], []);
    });
  }, kPrefsDir);
  return 0;
}
