/*
 * Writes the privacy link's markup for the current language, again on each language change. Awake
 * only subscribes, so the first text needs a call to Refresh from elsewhere.
 */
#include "content/PolicyLink.h"

#include "engine/core/GameObject.h"
#include "engine/core/Translations.h"
#include "engine/core/World.h"
#include "engine/ui/LinkText.h"

namespace content {

void PolicyLink::Awake() { engine::TranslationsOf(*this).onLanguageChanged.AddListener(this, &PolicyLink::Refresh); }

// Undoes Awake, so a language change cannot call a destroyed component.
void PolicyLink::OnDestroy() { engine::TranslationsOf(*this).onLanguageChanged.RemoveListener(this, &PolicyLink::Refresh); }

void PolicyLink::Refresh() {
  engine::LinkText* text = GetComponent<engine::LinkText>();
  if (!text) return;
  const engine::Translations& t = engine::TranslationsOf(*this);
  // Stays in place when no page matches the language.
  std::string url = fallbackUrl;
  for (const auto& [code, address] : pages)
    if (code == t.language()) url = address;
  text->text = "<link=\"" + url + "\">" + t.Translate(engine::Msg("Privacy policy")) + "</link>";
}

}  // namespace content
