// The player's language: choosing a catalog, plural forms, and shown texts following a change.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/CatalogFile.h"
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
  // A null plural, one or other means the message has no such form; the constructor stores
  // CatalogMessage::kNone for it.
  struct Entry {
    const char* id;
    const char* plural;
    const char* one;
    const char* other;
  };
  std::string text;
  std::vector<CatalogMessage> messages;
  Catalog catalog;
  // Entries have to be given in bytewise id order: messages keeps the order of the list and
  // nothing here sorts it.
  SmallCatalog(const char* code, const char* name, PluralRule rule, std::vector<Entry> entries) {
    // Appends a string with its ending NUL and returns the offset where it starts, or kNone for
    // null, appending nothing. For kGerman "Hello {0}!" lands at 0 and, being ten characters and a
    // NUL long, puts "Hallo {0}!" at 11 and "Let's play!" at 22.
    auto put = [&](const char* s) {
      if (!s) return CatalogMessage::kNone;
      const auto at = static_cast<uint32_t>(text.size());
      text += s;
      text += '\0';
      return at;
    };
    // Braced values are evaluated left to right, so the strings go into text in the order id,
    // plural, one, other.
    for (const Entry& e : entries) messages.push_back({put(e.id), put(e.plural), put(e.one), put(e.other)});
    // Made only now, because text and messages grow until the loop is done.
    catalog = Catalog{code, name, rule, text, messages};
  }
};

// The damaged files below count on these three messages in this order: index 2 has to hold the id
// that sorts last.
const SmallCatalog kGerman{"de", "Deutsch", PluralRule::OneOther,
                           {{"Hello {0}!", nullptr, "Hallo {0}!", nullptr},
                            {"Let's play!", nullptr, "Los geht's!", nullptr},
                            {"{0} mix", "{0} mixes", "{0} Mix", "{0} Mixe"}}};
// Has no "Hello {0}!" entry, and its rule gives 0 the same form as 1, where the German rule gives
// 0 the other form.
const SmallCatalog kBrazilian{"pt_BR", "Português (Brasil)", PluralRule::OneUpToOne,
                              {{"Let's play!", nullptr, "Vamos jogar!", nullptr},
                               {"{0} mix", "{0} mixes", "{0} mix", "{0} mixes"}}};

// The same catalog laid out as its file: header, messages, text.
std::string FileOf(const SmallCatalog& c, uint8_t rule = 0) {
  // The code and the native name go behind the messages' strings in the same block, so the offsets
  // already stored in the messages stay right and the header can point at both.
  std::string text = c.text;
  const auto codeAt = static_cast<uint32_t>(text.size());
  text += std::string(c.catalog.code) + '\0';
  const auto nameAt = static_cast<uint32_t>(text.size());
  text += std::string(c.catalog.nativeName) + '\0';
  std::string out = "GLMC";
  // Writes the low byte first whatever the machine's own order: 24 becomes the bytes 24, 0, 0, 0.
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
  };
  // Four letters and four single bytes come first, then four 32-bit numbers, 24 bytes in all. The
  // version is at byte 4, the plural rule at 6, the code's offset at 8, the name's at 12, the
  // message count at 16 and the text size at 20. The damage cases below write to these positions,
  // so a change here has to be made there too.
  out += '\1';
  out += '\0';
  out += static_cast<char>(rule);
  out += '\0';
  u32(codeAt);
  u32(nameAt);
  u32(static_cast<uint32_t>(c.messages.size()));
  u32(static_cast<uint32_t>(text.size()));
  // A message takes four offsets, 16 bytes, so the text of kGerman starts at 24 + 3 * 16 = 72.
  for (const CatalogMessage& m : c.messages)
    for (uint32_t v : {m.id, m.plural, m.one, m.other}) u32(v);
  return out + text;
}

// The object starts in English, which needs no catalog because the ids are the English texts.
Translations Both() {
  Translations t;
  t.Register(kGerman.catalog);
  t.Register(kBrazilian.catalog);
  return t;
}

// The wanted names are tried in order. Letter case, "-" against "_" and an encoding suffix make no
// difference. "it_IT" matches nothing, so "de" gets its turn; "en_GB" is met by English without a
// catalog, so "de" is not reached. An empty name, an unknown one or an empty list ends in "en".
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
    // front() on an empty vector is undefined, and the last case has an empty list.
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
  // The form is an index: 0 stands for a message's one string, 1 for its other.
  const Case cases[] = {{PluralRule::OneOther, 0, 1},   {PluralRule::OneOther, 1, 0},
                        {PluralRule::OneOther, 2, 1},   {PluralRule::OneUpToOne, 0, 0},
                        {PluralRule::OneUpToOne, 1, 0}, {PluralRule::OneUpToOne, 2, 1}};
  for (const Case& c : cases) EXPECT_EQ(engine::PluralIndex(c.rule, c.n), c.form) << c.n;

  // With no language set, the choice is between the two arguments themselves. The {0} stays in the
  // result: picking a form does not fill in the number.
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
  // Going from en to de is the first change, falling back to en for the unknown code the second.
  // Setting de again adds none.
  EXPECT_EQ(changes, 2);
  // English heads the list although no catalog was registered for it.
  EXPECT_EQ(t.Languages(), (std::vector<std::string>{"en", "de", "pt_BR"}));
  EXPECT_EQ(t.NativeName("pt_BR"), "Português (Brasil)");
}

// Ids sorted bytewise, as the build sorts them: "Hello" < "Let's" < "{0}".
TEST(CatalogFile, ReadsWhatTheBuildWritesAndRefusesEveryDamagedFile) {
  const std::string good = FileOf(kGerman);
  std::string error;
  auto file = engine::CatalogFile::Read(good, error);
  ASSERT_TRUE(file) << error;
  EXPECT_EQ(file->catalog().code, "de");
  EXPECT_EQ(file->catalog().nativeName, "Deutsch");
  ASSERT_NE(file->catalog().Find("{0} mix"), nullptr);
  EXPECT_EQ(file->catalog().At(file->catalog().Find("{0} mix")->other), "{0} Mixe");

  // This and u32At each change a fresh copy of the good file, so one case's damage does not reach
  // the next.
  auto with = [&](size_t at, char c) {
    std::string b = good;
    b[at] = c;
    return b;
  };
  auto u32At = [&](size_t at, uint32_t v) {
    std::string b = good;
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
    return b;
  };
  // 24 is the header's size. Within a message the id is at +0, plural at +4, one at +8 and other
  // at +12, so firstMessage + 8 hits a form and not the id.
  const size_t firstMessage = 24, textAt = 24 + 16 * kGerman.messages.size();
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The two huge numbers would slip past a check done in 32 bits: 0xFFFFFFFF * 16 wraps to
  // 0xFFFFFFF0, and 72 + 0xFFFFFFF0 wraps to 56. kNone is fine for a plural but not for an id. Out
  // of order means that the first message gets the id of the third. The last byte is the NUL of
  // the native name, and a NUL over the first letter of "de" leaves an empty code.
  const Case cases[] = {
      {"empty", ""},
      {"cut in its header", good.substr(0, 10)},
      {"cut in its text", good.substr(0, good.size() - 1)},
      {"padded", good + '\0'},
      {"another kind of file", with(0, 'X')},
      {"another version", with(4, 2)},
      {"an unknown plural rule", with(6, 9)},
      {"a message count beyond the file", u32At(16, 0xFFFFFFFFu)},
      {"a text size beyond the file", u32At(20, 0xFFFFFFF0u)},
      {"an id outside the text", u32At(firstMessage, 100000)},
      {"a missing id", u32At(firstMessage, CatalogMessage::kNone)},
      {"a form outside the text", u32At(firstMessage + 8, 100000)},
      {"a code outside the text", u32At(8, 100000)},
      {"messages out of order", u32At(firstMessage, kGerman.messages[2].id)},
      {"text that does not end", with(good.size() - 1, 'x')},
      {"no language code", with(textAt + kGerman.text.size(), '\0')},
      {"larger than any catalog", std::string(engine::CatalogFile::kMaxBytes + 1, '\0')},
  };
  for (const Case& c : cases) {
    // Without this, the message of an earlier case would hide a refusal that gives no reason.
    error.clear();
    EXPECT_EQ(engine::CatalogFile::Read(c.bytes, error), nullptr) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST(Translations, ALanguageReadLaterIsTakenUpWhenItArrivesAndEnglishStaysWhenItCannot) {
  Translations t;
  t.Offer("de", "Deutsch");
  t.Offer("fr", "Français");
  std::vector<std::string> asked;
  // This loader only notes the code and gives no answer, so the test itself plays the late arrival
  // with Provide and Unavailable.
  t.SetLoader([&](Translations&, const std::string& code) { asked.push_back(code); });
  int changes = 0;
  t.onLanguageChanged.AddListener([&] { ++changes; });
  EXPECT_EQ(t.Resolve(std::vector<std::string>{"de-CH"}), "de");  // offered is enough to be chosen
  EXPECT_EQ(t.Languages(), (std::vector<std::string>{"en", "de", "fr"}));

  t.SetLanguage("de");
  EXPECT_EQ(asked, std::vector<std::string>{"de"});
  EXPECT_EQ(t.language(), "de");
  EXPECT_EQ(t.Translate("Let's play!"), "Let's play!");  // English until the catalog is here
  std::string error;
  t.Provide(engine::CatalogFile::Read(FileOf(kGerman), error));
  EXPECT_EQ(t.Translate("Let's play!"), "Los geht's!");
  // One change when de was chosen, with the texts still English, and one when its catalog arrived.
  EXPECT_EQ(changes, 2);
  t.SetLanguage("en");
  t.SetLanguage("de");  // read once
  EXPECT_EQ(asked.size(), 1u);

  t.SetLanguage("fr");
  // By now fr is the chosen language, so a late failure goes to English and not back to the German
  // used before it. When the loader fails at once, as below, German stays.
  t.Unavailable("fr", "no fr.catalog beside the program");
  EXPECT_EQ(t.language(), "en");
  EXPECT_EQ(t.Languages(), (std::vector<std::string>{"en", "de"}));  // no longer offered

  // A loader that answers at once changes the texts once; one that fails leaves them.
  Translations now;
  now.Offer("de", "Deutsch");
  now.Offer("fr", "Français");
  // Answers while SetLanguage is still running, through the object it is handed. The German
  // catalog therefore costs one change here, against two for the late one above.
  now.SetLoader([&](Translations& tr, const std::string& code) {
    if (code == "de") tr.Provide(engine::CatalogFile::Read(FileOf(kGerman), error));
    else tr.Unavailable(code, "damaged");
  });
  int nowChanges = 0;
  now.onLanguageChanged.AddListener([&] { ++nowChanges; });
  now.SetLanguage("de");
  EXPECT_EQ(now.Translate("Let's play!"), "Los geht's!");
  now.SetLanguage("fr");
  EXPECT_EQ(now.language(), "de");
  EXPECT_EQ(nowChanges, 1);
}

TEST(LocalizedText, ShownTextFollowsTheLanguageWithItsArguments) {
  engine::World world;
  // Bind is not handed a Translations, so the catalog has to be registered with the one that the
  // world's host holds.
  Translations& t = world.host().Get<Translations>();
  t.Register(kGerman.catalog);
  engine::GameObject& g = world.CreateObject("Greeting");
  auto& text = g.AddComponent<engine::Text>();
  engine::LocalizedText& l = engine::LocalizedText::Bind(text, "Hello {0}!", {"Ada"});
  EXPECT_EQ(text.text, "Hello Ada!");
  t.SetLanguage("de");
  EXPECT_EQ(text.text, "Hallo Ada!");
  // New arguments go into the message of the language in use, with no language change needed.
  l.SetArgs({"Bo"});
  EXPECT_EQ(text.text, "Hallo Bo!");
  // Rebinding the same text to another message keeps one listener.
  engine::LocalizedText::Bind(text, "Let's play!");
  t.SetLanguage("en");
  EXPECT_EQ(text.text, "Let's play!");
  // text and l belong to g and must not be used from here on. That leaves nothing to compare: the
  // check is that the last language change runs through.
  world.Destroy(&g);
  world.Tick(0.016f);
  t.SetLanguage("de");  // a destroyed text is not written to
}

}  // namespace
