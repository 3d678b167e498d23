// The player's language: choosing a catalog, plural forms, and shown texts following a change.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Translations.h"
#include "engine/core/World.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LocalizedText.h"

namespace {

using engine::Catalog;
using engine::CatalogMessage;
using engine::PluralRule;
using engine::Translations;

// A catalog as the build writes it: one block of NUL-ended strings, messages sorted by id.
struct SmallCatalog {
  struct Entry {
    const char* id;
    const char* plural;
    const char* one;
    const char* other;
  };
  std::string text;
  std::vector<CatalogMessage> messages;
  Catalog catalog;
  SmallCatalog(const char* code, const char* name, PluralRule rule, std::vector<Entry> entries) {
    auto put = [&](const char* s) {
      if (!s) return CatalogMessage::kNone;
      const auto at = static_cast<uint32_t>(text.size());
      text += s;
      text += '\0';
      return at;
    };
    for (const Entry& e : entries) messages.push_back({put(e.id), put(e.plural), put(e.one), put(e.other)});
    catalog = Catalog{code, name, rule, text, messages};
  }
};

const SmallCatalog kGerman{"de", "Deutsch", PluralRule::OneOther,
                           {{"Hello {0}!", nullptr, "Hallo {0}!", nullptr},
                            {"Let's play!", nullptr, "Los geht's!", nullptr},
                            {"{0} mix", "{0} mixes", "{0} Mix", "{0} Mixe"}}};
const SmallCatalog kBrazilian{"pt_BR", "Português (Brasil)", PluralRule::OneUpToOne,
                              {{"Let's play!", nullptr, "Vamos jogar!", nullptr},
                               {"{0} mix", "{0} mixes", "{0} mix", "{0} mixes"}}};

Translations Both() {
  Translations t;
  t.Register(kGerman.catalog);
  t.Register(kBrazilian.catalog);
  return t;
}

TEST(Translations, ResolvesLocaleNamesExactlyThenByLanguageThenEnglish) {
  const Translations t = Both();
  struct Case {
    std::vector<std::string> wanted;
    const char* expected;
  };
  const Case cases[] = {
      {{"de_DE.UTF-8"}, "de"},
      {{"de-AT"}, "de"},
      {{"DE"}, "de"},
      {{"pt_BR"}, "pt_BR"},
      {{"pt-br"}, "pt_BR"},
      {{"pt_PT.UTF-8@euro"}, "pt_BR"},  // the language alone, then its region we have
      {{"it_IT", "de"}, "de"},          // the first one spoken wins
      {{"en_GB", "de"}, "en"},          // English asked for first
      {{"xx", ""}, "en"},
      {{}, "en"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wanted.empty() ? std::string("(none)") : c.wanted.front());
    EXPECT_EQ(t.Resolve(c.wanted), c.expected);
  }
}

TEST(Translations, PluralFormsFollowEachLanguagesRule) {
  struct Case {
    PluralRule rule;
    long long n;
    int form;
  };
  const Case cases[] = {{PluralRule::OneOther, 0, 1},   {PluralRule::OneOther, 1, 0},
                        {PluralRule::OneOther, 2, 1},   {PluralRule::OneUpToOne, 0, 0},
                        {PluralRule::OneUpToOne, 1, 0}, {PluralRule::OneUpToOne, 2, 1}};
  for (const Case& c : cases) EXPECT_EQ(engine::PluralIndex(c.rule, c.n), c.form) << c.n;

  Translations t = Both();
  EXPECT_EQ(t.TranslatePlural("{0} mix", "{0} mixes", 1), "{0} mix");  // English
  EXPECT_EQ(t.TranslatePlural("{0} mix", "{0} mixes", 0), "{0} mixes");
  t.SetLanguage("de");
  EXPECT_EQ(t.TranslatePlural("{0} mix", "{0} mixes", 0), "{0} Mixe");
  EXPECT_EQ(t.TranslatePlural("{0} mix", "{0} mixes", 1), "{0} Mix");
}

TEST(Translations, UnknownCodesAndMissingMessagesStayEnglish) {
  Translations t = Both();
  int changes = 0;
  t.onLanguageChanged.AddListener([&] { ++changes; });
  t.SetLanguage("de");
  EXPECT_EQ(t.Translate("Let's play!"), "Los geht's!");
  EXPECT_EQ(t.Translate("Settings"), "Settings");  // not in the catalog
  t.SetLanguage("de");                               // no change, no raise
  t.SetLanguage("klingon");
  EXPECT_EQ(t.language(), "en");
  EXPECT_EQ(t.Translate("Let's play!"), "Let's play!");
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(t.Languages(), (std::vector<std::string>{"en", "de", "pt_BR"}));
  EXPECT_EQ(t.NativeName("pt_BR"), "Português (Brasil)");
}

TEST(LocalizedText, ShownTextFollowsTheLanguageWithItsArguments) {
  engine::World world;
  Translations& t = world.host().Get<Translations>();
  t.Register(kGerman.catalog);
  engine::GameObject& g = world.CreateObject("Greeting");
  auto& text = g.AddComponent<engine::Text>();
  engine::LocalizedText& l = engine::LocalizedText::Bind(text, "Hello {0}!", {"Ada"});
  EXPECT_EQ(text.text, "Hello Ada!");
  t.SetLanguage("de");
  EXPECT_EQ(text.text, "Hallo Ada!");
  l.SetArgs({"Bo"});
  EXPECT_EQ(text.text, "Hallo Bo!");
  // Rebinding the same text to another message keeps one listener.
  engine::LocalizedText::Bind(text, "Let's play!");
  t.SetLanguage("en");
  EXPECT_EQ(text.text, "Let's play!");
  world.Destroy(&g);
  world.Tick(0.016f);
  t.SetLanguage("de");  // a destroyed text is not written to
}

}  // namespace
