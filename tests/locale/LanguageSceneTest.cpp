// The whole game in each language: every text a player reads comes from the catalog, and
// fits its box when set with the real font (smaller, then wrapped, never overflowing).
#include <set>
#include <string>
#include <vector>

#include "tests/scene/SceneFixture.h"
#include "content/Language.h"
#include "content/locale/Catalogs.h"
#include "content/stages/StageDescription.h"
#include "engine/core/CatalogFile.h"
#include "engine/core/Translations.h"
#include "engine/platform/Platform.h"
#include "engine/render/FontAtlas.h"
#include "engine/render/UiRenderer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LocalizedText.h"
#include "engine/ui/TextLayout.h"

using namespace scene_test;

namespace {

// Texts that are no words of the game's own: the name, numbers, what only developers read.
bool Exempt(const engine::Text& t) {
  for (const engine::Transform* p = &t.gameObject().transform(); p; p = p->parent()) {
    const std::string& n = p->gameObject().name();
    // The debug log, and the simulated ad service's own panels: what developers read.
    if (n == "MobileDebug" || n == "AdDebugger" || n.starts_with("Ad")) return true;
  }
  for (unsigned char c : t.displayedText())
    if ((c >= 'a' && c <= 'z') || c >= 0x80) return false;  // "GLIMBO", "18", "???" are not words
  return true;
}

struct EveryLanguage : SceneTest, ::testing::WithParamInterface<std::string> {
  engine::FontAtlas font;
  std::unique_ptr<engine::UiRenderer> renderer;
  const engine::Catalog* catalog = nullptr;
  std::vector<std::shared_ptr<const engine::CatalogFile>> files;
  std::set<std::string> checked;
  std::set<std::string> shownTexts;  // every text of the language

  void SetUp() override {
    SceneTest::SetUp();
    ASSERT_TRUE(font.Load());
    renderer = std::make_unique<engine::UiRenderer>(&font);  // the real font's measure
    for (const content::ShippedLanguage& l : content::ShippedLanguages()) {
      std::string error;
      files.push_back(content::ReadShippedCatalog(l.code, error));
      ASSERT_TRUE(files.back()) << error;
      if (l.code == GetParam()) catalog = &files.back()->catalog();
    }
    SpeakTheLanguage();
    // English is every catalog's ids.
    const engine::Catalog& texts = catalog ? *catalog : files.front()->catalog();
    for (const engine::CatalogMessage& m : texts.messages) shownTexts.insert(std::string(texts.At(catalog ? m.one : m.id)));
  }
  void TearDown() override {
    world.reset();
    bank.reset();
    renderer.reset();
    SceneTest::TearDown();
  }

  // The world's translations: every shipped catalog, this case's language chosen.
  void SpeakTheLanguage() {
    auto& t = world->host().Get<engine::Translations>();
    for (const auto& f : files) t.Provide(f);
    t.SetLanguage(GetParam());  // shown texts take it up at once
    ASSERT_EQ(t.language(), GetParam());
  }

  // The game built with more stages than it has: copies of the described ones after them.
  std::shared_ptr<content::SoundBank> bank;
  void OpenWithStages(size_t count) {
    std::vector<stages::StageDescription> list = stages::GameStages();
    for (size_t i = 0; list.size() < count; ++i) list.push_back(list[i]);
    world.reset();
    bank = std::make_shared<content::SoundBank>(list);
    world = std::make_unique<engine::World>();
    root = &content::BuildFirstScene(*world, bank, content::SceneLinks{}, list);
    SpeakTheLanguage();
  }

  // Every text of the world (the scene and the service panels over it), shown or not.
  void CheckAll(const std::string& where) {
    std::vector<engine::Text*> texts;
    for (const auto& r : world->roots()) r->GetComponentsInChildren(texts, true);
    std::vector<engine::GlyphBox> scratch;
    for (engine::Text* t : texts) {
      if (t->displayedText().empty()) continue;
      const std::string path = where + ": " + t->gameObject().name() + " \"" + t->displayedText() + "\"";
      auto* l = t->GetComponent<engine::LocalizedText>();
      if (!l) {
        // A text set whole from the catalog (a shared message) came through it too.
        const std::string first = t->displayedText().substr(0, t->displayedText().find('\n'));
        EXPECT_TRUE(Exempt(*t) || shownTexts.count(first)) << path << " is not from the catalog";
        continue;
      }
      if (catalog) {
        EXPECT_NE(catalog->Find(l->id), nullptr) << path << " has no " << GetParam() << " entry";
      }
      const engine::TextFit fit = engine::FitOf(*t, scratch);
      EXPECT_TRUE(fit.fits) << path << " does not fit its " << t->rectTransform()->rect().width << " x "
                            << t->rectTransform()->rect().height << " box";
      checked.insert(l->id);
    }
  }
};

TEST_P(EveryLanguage, EveryScreenShowsCatalogTextsThatFitTheirBoxes) {
  Frames(2);
  CheckAll("menu");
  PassAgeGate();
  engine::Platform::SetMode(engine::PlatformMode::Desktop);  // the share panel, as on a desktop
  Click("ShareButton");
  Frames(30);
  CheckAll("share");
  Click("ShareCloseButton");
  Frames(30);
  for (int stage = 1; stage <= static_cast<int>(stages::GameStages().size()); ++stage) {
    Click("Stage" + std::to_string(stage) + "Button");
    Seconds(1.2f);
    CheckAll("stage " + std::to_string(stage));
    Click("ExitButton");
    Seconds(1);
  }
  EXPECT_GT(checked.size(), 20u);
  EXPECT_EQ(checked.count("BEATS"), 1u) << "no stage was seen";
  EXPECT_EQ(ErrorCount(), 0) << Errors();
}

// A stage's texts are the game's like any other: marked for the template (`Msg`), brought into
// every catalog by ./dev pot, and translated there before the stage ships.
TEST(StageTexts, EveryDescribedStagesTextsAreTranslatedInEveryCatalog) {
  for (const content::ShippedLanguage& l : content::ShippedLanguages()) {
    std::string error;
    const auto file = content::ReadShippedCatalog(l.code, error);
    ASSERT_TRUE(file) << error;
    const engine::Catalog& catalog = file->catalog();
    for (const stages::StageDescription& d : stages::GameStages()) {
      std::vector<std::string> texts = {d.name, d.music.key};
      for (const stages::Sound& sound : d.sounds) texts.push_back(sound.name);
      for (const std::string& text : texts) {
        const engine::CatalogMessage* m = catalog.Find(text);
        EXPECT_TRUE(m && !catalog.At(m->one).empty())
            << d.name << ": \"" << text << "\" has no " << l.code
            << " translation (mark it Msg() in the description, run ./dev pot and translate it)";
      }
    }
  }
}

// More stages share the menu's row: up to seven cards, every card's name still fits, the
// longest translations included (the described stages stand in again for the ones added).
TEST_P(EveryLanguage, StageNamesFitTheirCardsWhenMoreStagesShareTheRow) {
  for (size_t count : {5u, 6u, 7u}) {
    SCOPED_TRACE(count);
    OpenWithStages(count);
    Frames(2);
    std::vector<engine::GlyphBox> scratch;
    for (size_t stage = 1; stage <= count; ++stage) {
      engine::GameObject* name = Shown("Stage" + std::to_string(stage) + "Button/Name");
      ASSERT_NE(name, nullptr) << stage;
      const engine::Text& t = *name->GetComponent<engine::Text>();
      EXPECT_TRUE(engine::FitOf(t, scratch).fits)
          << "\"" << t.displayedText() << "\" does not fit its " << t.rectTransform()->rect().width << " x "
          << t.rectTransform()->rect().height << " box";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, EveryLanguage, ::testing::Values("en", "es", "fr", "de", "pt_BR"),
                         [](const auto& info) { return info.param; });

}  // namespace
