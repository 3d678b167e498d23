#include "content/PolicyLink.h"

#include "engine/core/GameObject.h"
#include "engine/core/Translations.h"
#include "engine/core/World.h"
#include "engine/ui/LinkText.h"

namespace content {

namespace {
engine::Translations& TranslationsOf(const engine::Component& c) {
  return c.gameObject().world().host().Get<engine::Translations>();
}
}  // namespace

void PolicyLink::Awake() { TranslationsOf(*this).onLanguageChanged.AddListener(this, &PolicyLink::Refresh); }

void PolicyLink::OnDestroy() { TranslationsOf(*this).onLanguageChanged.RemoveListener(this, &PolicyLink::Refresh); }

void PolicyLink::Refresh() {
  engine::LinkText* text = GetComponent<engine::LinkText>();
  if (!text) return;
  const engine::Translations& t = TranslationsOf(*this);
  std::string url = fallbackUrl;
  for (const auto& [code, address] : pages)
    if (code == t.language()) url = address;
  text->text = "<link=\"" + url + "\">" + t.Translate(engine::Msg("Privacy policy")) + "</link>";
}

}  // namespace content
