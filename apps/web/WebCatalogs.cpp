/*
 * Fetches a language's catalog through the browser and hands it to the engine's Translations.
 * FetchCatalog notes the receiver and starts the JavaScript fetch; when the bytes are there, the
 * script asks for room in the program's memory, copies them in and has them parsed and checked.
 * The receiver hears of the outcome through Provide or Unavailable. The receiver and the buffer
 * are shared by all fetches.
 */
#include "apps/web/WebCatalogs.h"

#include <emscripten/emscripten.h>

#include <string>
#include <string_view>

#include "content/locale/Catalogs.h"
#include "engine/core/CatalogFile.h"
#include "engine/core/Translations.h"

namespace {

// Kept for callbacks that come after FetchCatalog has returned, so the object must outlive a
// running fetch.
engine::Translations* receiver = nullptr;
std::string room;  // where the page puts a catalog's bytes for glimbo_catalog_arrived

EM_JS(void, JsFetchCatalog, (const char* file, const char* code), {
  var f = UTF8ToString(file), c = UTF8ToString(code);
  var p = window.glimboPage && window.glimboPage.catalog ? window.glimboPage.catalog(c)
    : fetch(f).then(function (r) { if (!r.ok) throw new Error(f + ': ' + r.status); return r.arrayBuffer(); });
  p.then(function (buffer) {
    var bytes = new Uint8Array(buffer);
    // From here to glimbo_catalog_arrived nothing waits, so two fetches that end close together
    // cannot mix their bytes in the shared buffer.
    var at = Module.ccall('glimbo_catalog_room', 'number', ['number'], [bytes.length]);
    if (!at) throw new Error(f + ': too large');
    HEAPU8.set(bytes, at);
    Module.ccall('glimbo_catalog_arrived', null, ['string', 'number'], [c, bytes.length]);
  }).catch(function (e) {
    Module.ccall('glimbo_catalog_failed', null, ['string', 'string'], [c, String(e && e.message || e)]);
  });
});

EM_JS(void, JsPageLanguage, (const char* code), {
  if (window.glimboPage && window.glimboPage.language) window.glimboPage.language(UTF8ToString(code));
});

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE char* glimbo_catalog_room(int bytes) {
  if (bytes <= 0 || static_cast<size_t>(bytes) > engine::CatalogFile::kMaxBytes) return nullptr;
  room.assign(static_cast<size_t>(bytes), '\0');
  return room.data();
}

extern "C" EMSCRIPTEN_KEEPALIVE void glimbo_catalog_arrived(const char* code, int bytes) {
  if (!receiver || bytes < 0 || static_cast<size_t>(bytes) > room.size()) return;
  std::string error;
  auto file = engine::CatalogFile::Read(std::string_view(room.data(), static_cast<size_t>(bytes)), error);
  room = std::string();
  // A catalog that names another language than the one asked for is refused. The message is built
  // before the reset because it reads the code from the file.
  if (file && file->catalog().code != code) {
    error = "it is the " + std::string(file->catalog().code) + " catalog";
    file.reset();
  }
  if (file) receiver->Provide(std::move(file));
  else receiver->Unavailable(code, error);
}

extern "C" EMSCRIPTEN_KEEPALIVE void glimbo_catalog_failed(const char* code, const char* why) {
  if (receiver) receiver->Unavailable(code, why);
}

namespace webpage {

void FetchCatalog(engine::Translations& t, const std::string& code) {
  const std::string file = content::CatalogFileName(code);
  if (file.empty()) {
    t.Unavailable(code, "not a language's code");
    return;
  }
  receiver = &t;
  JsFetchCatalog(file.c_str(), code.c_str());
}

void FollowLanguage(engine::Translations& t) {
  t.onLanguageChanged.AddListener([&t] { JsPageLanguage(t.language().c_str()); });
  // The listener reports only later changes, so the current language is sent once here.
  JsPageLanguage(t.language().c_str());
}

}  // namespace webpage
