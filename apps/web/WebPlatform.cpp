/*
 * Connects the engine's device services to the browser through small JavaScript functions.
 * InstallPlatform registers the callbacks for links, sharing and, where the device qualifies,
 * vibration; the other functions ask the browser or the page for facts, or tell the page how the
 * start went. A page without window.glimboPage is accepted: announcements then do nothing and the
 * insets are zero.
 */
#include "apps/web/WebPlatform.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <string>

#include "engine/core/Translations.h"
#include "engine/platform/Application.h"
#include "engine/platform/Device.h"
#include "engine/platform/Notice.h"
#include "engine/platform/ShareSheet.h"

namespace {

constexpr double kMaxPixelRatio = 2;

// 2: handed to the browser's share sheet; 1: copied at once; 0: a copy is under way and
// ends in glimbo_share_copied.
EM_JS(int, JsShare, (const char* text), {
  var t = UTF8ToString(text);
  if (navigator.share) {
    // The promise is also rejected when the player closes the sheet, so that is only logged. The 2
    // is returned before the outcome is known.
    navigator.share({ text: t }).catch(function (e) { console.log('glimbo: share ended: ' + e.name); });
    return 2;
  }
  // The quick way needs the press that is still being handled.
  var area = document.createElement('textarea');
  area.value = t;
  area.setAttribute('readonly', 'readonly');
  area.style.position = 'fixed';
  area.style.opacity = '0';
  document.body.appendChild(area);
  area.select();
  var copied = false;
  try { copied = document.execCommand('copy'); } catch (e) {}
  document.body.removeChild(area);
  if (copied) return 1;
  var report = function (ok) { Module.ccall('glimbo_share_copied', null, ['number'], [ok ? 1 : 0]); };
  if (navigator.clipboard && navigator.clipboard.writeText)
    navigator.clipboard.writeText(t).then(function () { report(true); }, function () { report(false); });
  else
    setTimeout(function () { report(false); }, 0);
  return 0;
});

EM_JS(void, JsOpen, (const char* url), {
  // No opener: the new page cannot reach back into the game's.
  window.open(UTF8ToString(url), '_blank', 'noopener,noreferrer');
});

EM_JS(void, JsVibrate, (), {
  if (navigator.vibrate) navigator.vibrate(40);
});

// `what` is the name of the hook on window.glimboPage; a hook the page lacks is skipped.
EM_JS(void, JsAnnounce, (const char* what), {
  var w = UTF8ToString(what);
  if (window.glimboPage && window.glimboPage[w]) window.glimboPage[w]();
});

void ShowCopied(bool ok) {
  engine::Notice::Show(ok ? engine::Msg("Copied to the clipboard: paste it to share")
                          : engine::Msg("Could not copy the text to share"));
}

}  // namespace

// The script calls this by name: extern "C" keeps the name plain, and EMSCRIPTEN_KEEPALIVE keeps
// the linker from dropping a function no C++ code calls.
extern "C" EMSCRIPTEN_KEEPALIVE void glimbo_share_copied(int ok) { ShowCopied(ok != 0); }

namespace webpage {

void InstallPlatform() {
  engine::Application::SetOpener([](const std::string& url) { JsOpen(url.c_str()); });
  engine::ShareSheet::SetSharer([](const std::string& text) {
    // Only 1 is answered here. For 0 the notice comes later through glimbo_share_copied, and for 2
    // the browser shows its own sheet.
    if (JsShare(text.c_str()) == 1) ShowCopied(true);
  });
  // Only a phone or tablet that has the call can buzz; a desktop browser's call does nothing,
  // so the settings offer no switch there.
  const bool canVibrate = EM_ASM_INT({
    return typeof navigator.vibrate === 'function' && navigator.maxTouchPoints > 0 ? 1 : 0;
  }) != 0;
  if (canVibrate) engine::Handheld::SetVibrator([] { JsVibrate(); });
}

double PixelRatio() {
  const double dpr = emscripten_get_device_pixel_ratio();
  // A ratio of 3 becomes 2 and 1.5 stays; zero or less counts as 1.
  return dpr > 0 ? std::min(dpr, kMaxPixelRatio) : 1;
}

bool TouchScreen() {
  return EM_ASM_INT({ return navigator.maxTouchPoints > 0 || matchMedia('(pointer: coarse)').matches ? 1 : 0; }) != 0;
}

Insets SafeInsets() {
  Insets in;
  // The order must match the array the page returns: left, right, top, bottom. A missing entry
  // counts as 0.
  double* at[] = {&in.left, &in.right, &in.top, &in.bottom};
  for (int side = 0; side < 4; ++side)
    *at[side] = EM_ASM_DOUBLE({
      var s = window.glimboPage && window.glimboPage.safeInsets ? window.glimboPage.safeInsets() : null;
      return s ? s[$0] || 0 : 0;
    }, side);
  return in;
}

std::string PageAddress(const char* file) {
  char url[2048];
  // lengthBytesUTF8 leaves out the closing zero, so the length must be strictly below the buffer's
  // size. An address that does not fit gives an empty string, not a cut one.
  const int n = EM_ASM_INT({
    var href = new URL(UTF8ToString($0), location.href).href;
    return lengthBytesUTF8(href) < $2 ? stringToUTF8(href, $1, $2) : 0;
  }, file, url, static_cast<int>(sizeof url));
  return std::string(url, static_cast<size_t>(n > 0 ? n : 0));
}

std::vector<std::string> PageLanguages() {
  char list[512];
  const int n = EM_ASM_INT({
    var langs = (navigator.languages && navigator.languages.length ? navigator.languages : [navigator.language || '']).join(',');
    return lengthBytesUTF8(langs) < $1 ? stringToUTF8(langs, $0, $1) : 0;
  }, list, static_cast<int>(sizeof list));
  std::vector<std::string> out;
  std::string all(list, static_cast<size_t>(n > 0 ? n : 0));
  // "pt-BR,de" has 8 characters: the first comma at 5 gives "pt-BR", then no comma is found, min
  // makes it 8 and "de" follows; `at` becomes 9 and the loop ends. Empty pieces are skipped, so an
  // empty list gives no languages.
  for (size_t at = 0; at <= all.size();) {
    const size_t comma = std::min(all.find(',', at), all.size());
    if (comma > at) out.push_back(all.substr(at, comma - at));
    at = comma + 1;
  }
  return out;
}

std::string PageHash() {
  char hash[512];
  // A "#" part too long for the buffer is treated as none at all, so a caller does not see half a
  // setting.
  const int n = EM_ASM_INT({
    var h = location.hash || '';
    return lengthBytesUTF8(h) < $1 ? stringToUTF8(h, $0, $1) : 0;
  }, hash, static_cast<int>(sizeof hash));
  return std::string(hash, static_cast<size_t>(n > 0 ? n : 0));
}

void AnnounceFirstFrame() { JsAnnounce("firstFrame"); }
void AnnounceReady() { JsAnnounce("ready"); }
void AnnounceFailure(const char* why) {
  EM_ASM({ if (window.glimboPage) window.glimboPage.failed(UTF8ToString($0)); }, why);
}

}  // namespace webpage
