/*
 * Fills a text component with the translation of a message id, and does so again on each language
 * change. Binding stores the id and arguments, subscribes once and refreshes; new arguments only
 * refresh.
 */
#include "engine/ui/LocalizedText.h"

#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/Translations.h"
#include "engine/core/World.h"
#include "engine/ui/Graphic.h"

namespace engine {

LocalizedText& LocalizedText::Bind(Text& text, std::string id, std::vector<std::string> args) {
  LocalizedText* l = text.GetComponent<LocalizedText>();
  if (!l) l = &text.gameObject().AddComponent<LocalizedText>();
  l->id = std::move(id);
  l->args = std::move(args);
  // Binding the same object again replaces its message without adding a second listener.
  if (!l->listening_) {
    TranslationsOf(*l).onLanguageChanged.AddListener(l, &LocalizedText::Refresh);
    l->listening_ = true;
  }
  l->Refresh();
  return *l;
}

void LocalizedText::SetArgs(std::vector<std::string> newArgs) {
  args = std::move(newArgs);
  Refresh();
}

void LocalizedText::Refresh() {
  Text* text = GetComponent<Text>();
  if (!text) return;
  const Translations& t = TranslationsOf(*this);
  const std::string pattern = t.Translate(id);
  // With no arguments the pattern skips formatting and is shown just as translated.
  if (args.empty()) {
    text->text = pattern;
    return;
  }
  // Arguments that are messages themselves (a key's name) are shown translated too.
  std::vector<std::string> shown;
  shown.reserve(args.size());
  for (const std::string& a : args) shown.push_back(t.Translate(a));
  text->text = FormatIndexed(pattern, shown.data(), shown.size());
}

void LocalizedText::OnDestroy() {
  // Unsubscribing keeps a later language change from calling into a destroyed component.
  if (listening_) TranslationsOf(*this).onLanguageChanged.RemoveListener(this, &LocalizedText::Refresh);
  listening_ = false;
}

}  // namespace engine
