/*
 * Steps through the languages with one button. A click only changes the language; the label
 * follows through the language-changed event, so it is also right when the change comes from
 * elsewhere. With fewer than two languages the button is hidden and no listener is added.
 */
#include "content/LanguageButton.h"

#include "content/Language.h"
#include "engine/core/GameObject.h"
#include "engine/core/Translations.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LocalizedText.h"

namespace content {

void LanguageButton::Start() {
  // A build with English alone has nothing to choose.
  if (engine::TranslationsOf(*this).Languages().size() < 2) {
    if (engine::Button* b = button.get()) b->gameObject().SetActive(false);
    return;
  }
  if (engine::Button* b = button.get()) b->onClick.AddListener(this, &LanguageButton::HandleClick);
  engine::TranslationsOf(*this).onLanguageChanged.AddListener(this, &LanguageButton::Refresh);
  // The event reports later changes only, so the first label is set by hand.
  Refresh();
}

void LanguageButton::OnDestroy() {
  // Ends the subscription made in Start, so that a later language change does not call a destroyed
  // component.
  engine::TranslationsOf(*this).onLanguageChanged.RemoveListener(this, &LanguageButton::Refresh);
}

void LanguageButton::HandleClick() { ChooseLanguage(NextLanguage(engine::TranslationsOf(*this).language())); }

void LanguageButton::Refresh() {
  engine::Text* t = label.get();
  if (!t) return;
  const engine::Translations& tr = engine::TranslationsOf(*this);
  engine::LocalizedText::Bind(*t, engine::Msg("Language: {0}"), {tr.NativeName(tr.language())});
}

}  // namespace content
