/*
 * Builds the whole scene in code as one prefab: canvas layers, the panels on them, and the manager
 * objects under the same root. A builder makes one panel, points the fields of its component at
 * the widgets it made and returns the component; Build then ties these together, giving menu
 * buttons to the panels they open, panels to the game manager and mixer groups to audio sources.
 * One mixer and one sound bank serve the stages, the menu and the panels. Parts that take a
 * pointer to another part must be built after it.
 */
#include "content/FirstScene.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "content/LanguageButton.h"
#include "content/Pages.h"
#include "content/PolicyLink.h"
#include "content/SceneAudio.h"
#include "content/MusicPause.h"
#include "content/MyMixesPanel.h"
#include "content/PlayCodePanel.h"
#include "content/FirstDropHint.h"
#include "content/IconHelp.h"
#include "content/SettingsPanel.h"
#include "content/TakeRecorder.h"
#include "content/SoundBank.h"
#include "content/SoundMark.h"
#include "content/StageTemplates.h"
#include "content/Ui.h"
#include "content/art/Art.h"
#include "engine/platform/FileOffer.h"
#include "engine/anim/Animator.h"
#include "engine/anim/Tween.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LinkText.h"
#include "engine/ui/LocalizedText.h"
#include "game/ads/AdsManager.h"
#include "game/ads/WelcomePanel.h"
#include "game/flow/KeyboardShortcuts.h"
#include "game/flow/MixCodePlayer.h"
#include "engine/ui/KeyboardNavigation.h"
#include "engine/ui/PointerHover.h"
#include "game/audio/AudioManager.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/ScaleToFit.h"
#include "game/diagnostics/MobileDebug.h"
#include "game/flow/ClickableText.h"
#include "game/flow/GameManager.h"
#include "game/flow/MainMenuPanel.h"
#include "game/flow/QuitPanel.h"
#include "game/flow/ReviewPanel.h"
#include "game/foundation/InformationPanel.h"
#include "game/foundation/ScreenBlocker.h"
#include "game/stage/SwipeDetection.h"
#include "game/stage/UIManager.h"

namespace content {

using engine::Color;
using engine::GameObject;
using engine::RectTransform;
using engine::Vec2;
using namespace ui;

namespace {

// Two notations for colours: art::Rgb takes channels from 0 to 255, a braced Color takes them from
// 0 to 1. Alpha runs from 0 to 1 in both.
const Color kPanelFill = art::Rgb(46, 36, 84, 0.97f);
const Color kPanelRim = {1, 1, 1, 0.55f};
const Color kBackdrop = {0.05f, 0.03f, 0.12f, 0.6f};
const Color kGreen = art::Rgb(72, 200, 130);
const Color kPink = art::Rgb(255, 110, 170);
const Color kBlue = art::Rgb(77, 150, 255);
const Color kGrey = art::Rgb(120, 110, 150);

// A canvas layer as a child of the scene root, covering the reference size.
GameObject& CanvasLayer(GameObject& root, const std::string& name, int order) {
  GameObject& g = root.CreateChild(name);
  auto& rt = g.AddComponent<RectTransform>();
  const Vec2 size = engine::Canvas::Size(root.world());
  rt.sizeDelta = size;
  g.transform().setLocalPosition(engine::Vec3(size * 0.5f, 0));
  // This number decides what lies on top, not the order of creation: the focus layer is made after
  // the debug layer and still lies under it.
  g.AddComponent<engine::Canvas>().sortingOrder = order;
  return g;
}

// A panel's content: a dimmed, tap-taking backdrop and a framed box in the middle.
struct PanelParts {
  // Goes into the panel component's content field. It is a child of the panel's object, so
  // switching it off leaves the object that carries the component active.
  GameObject* content;
  // The parent for the panel's own widgets; their positions are relative to this box.
  GameObject* box;
};
// Backdrop and box both take taps, so a tap that misses the widgets does not fall through to the
// menu or the stage on the layer below.
PanelParts PanelContent(GameObject& panel, Vec2 boxSize, Color backdrop = kBackdrop) {
  RectTransform& content = Fill(panel, "Content");
  AddPlate(content.gameObject(), backdrop, 0, true);
  RectTransform& box = Place(content.gameObject(), "Box", kCentre, {0, 0}, boxSize);
  AddImage(box.gameObject(), art::Panel(kPanelFill, kPanelRim), Color::White(), true);
  return {&content.gameObject(), &box.gameObject()};
}

// Widgets are placed by their centre. This one lies 18 in from the corner of the box and is 76
// wide, so at that size it sticks out 20 beyond the top and right edges.
engine::Button& CloseButton(GameObject& box) {
  return SymbolButton(box, "CloseButton", kTopRight, {-18, -18}, {76, 76}, art::Symbol::Close, kGrey);
}

// One line by default; a caller whose text may need more, such as the delete question, switches
// wrap back on.
TextStyle Title(float size = 64) {
  TextStyle s;
  s.size = size;
  s.bold = true;
  s.wrap = false;
  return s;
}

TextStyle Body(float size = 36) {
  TextStyle s;
  s.size = size;
  s.color = {1, 1, 1, 0.92f};
  return s;
}

// Like the stock fade, but the colours come back once the fade is over: by then the
// blocker has hidden its content, and the next time it is shown it must cover again.
engine::Animator::Clip FadeOutAndRestore(float duration) {
  // Shared because the clip's function may be copied: all copies then work on the same list of
  // alphas. The references are weak in effect, as a graphic that has gone is skipped when the list
  // is walked.
  struct State {
    std::vector<std::pair<engine::Ref<engine::Graphic>, float>> faded;
    bool running = false;
  };
  auto state = std::make_shared<State>();
  return {duration, [state](GameObject& g, float t) {
            // The alphas are gathered on the first call of a run, before anything is changed; a
            // later call would read values that are already faded. A run cut short leaves running
            // set, so the next one goes on from the full alphas stored here and not from
            // half-faded ones.
            if (!state->running) {
              state->running = true;
              state->faded.clear();
              std::vector<engine::Graphic*> graphics;
              g.GetComponentsInChildren(graphics, true);
              for (engine::Graphic* gr : graphics) state->faded.emplace_back(gr, gr->color.a);
            }
            // The alpha is computed from the stored value, not from the last frame's: a stored 0.8
            // gives 0.6 at t = 0.25 and 0.2 at t = 0.75. At t = 1 the stored 0.8 is put back.
            for (auto& [ref, alpha] : state->faded)
              if (engine::Graphic* gr = ref.get()) gr->color.a = t < 1 ? alpha * (1 - t) : alpha;
            // Lets the next run gather again, so alphas changed in the meantime are picked up.
            if (t >= 1) state->running = false;
          }};
}

// The menu's "show": the stage cards spring up.
engine::Animator::Clip CardsSpring(engine::Ref<GameObject> cards) {
  // The object the clip is played on is ignored; the captured cards are scaled instead. They are
  // held by reference object, so the clip does nothing if they are gone.
  return {0.45f, [cards](GameObject&, float t) {
            if (GameObject* c = cards.get()) {
              // Scale starts at 0.82. OutBack runs past 1 before it settles, so the cards grow
              // slightly over full size and come back; the last step sets exactly 1 so that no
              // rounding remains.
              float s = t >= 1 ? 1.f : 0.82f + 0.18f * engine::Tween::Evaluate(engine::Ease::OutBack, t);
              c->transform().setLocalScale({s, s, 1});
            }
          }};
}

// ---------------------------------------------------------------- menu

struct MenuExtras {
  // Buttons that sit on the menu but open panels built after it. BuildMenu fills these in and
  // Build passes them to the panels as their openButton.
  engine::Button* settings = nullptr;
  engine::Button* playCode = nullptr;
  engine::Button* myMixes = nullptr;
};

// Cards are appended to cardButtons in the order of stageList, so index i belongs to stage i + 1.
// Build counts on this when it gives a card the stage to prefetch.
MainMenuPanel& BuildMenu(GameObject& layer, const std::vector<stages::StageDescription>& stageList,
                         std::vector<engine::Button*>& cardButtons, MenuExtras& extras) {
  RectTransform& rt = Fill(layer, "MainMenuPanel");
  GameObject& g = rt.gameObject();
  auto& animator = g.AddComponent<engine::Animator>();
  auto& menu = g.AddComponent<MainMenuPanel>();
  menu.takesKeyboardFocus = false;  // the menu is the screen, not a panel over it
  RectTransform& content = Fill(g, "Content");
  menu.content = &content.gameObject();
  GameObject& c = content.gameObject();
  // Opaque and tap-taking: a stage being left lies under the menu for a moment.
  RectTransform& bg = Fill(c, "Backdrop");
  AddImage(bg.gameObject(), art::MenuBackground(), Color::White(), true);

  TextStyle name = Title(170);
  name.translate = false;  // the game's name
  Label(c, "Title", kTop, {0, -215}, {1200, 190}, "GLIMBO", name);
  TextStyle tag = Body(40);
  tag.wrap = false;
  Label(c, "Tagline", kTop, {0, -335}, {1400, 60}, Msg("Drag a sound onto a friend and start the band!"), tag);

  // The row shrinks to fit a narrow screen; the cards spring inside it.
  RectTransform& row = Place(c, "StageRow", kCentre, {0, -40}, {1700, 340});
  row.gameObject().AddComponent<engine::ScaleToFit>().margin = 20;
  // The spring writes the scale of this inner object. Were it to act on the row itself, it would
  // overwrite the scale that fits the row to the screen.
  RectTransform& cards = Place(row.gameObject(), "StageCards", kCentre, {0, 0}, {1700, 340});
  // Four cards at their full size; more share the row.
  const int count = static_cast<int>(stageList.size());
  // Four cards get a pitch of 410 and a width of 370. Five get 1640 / 5 = 328 and a width of 288.
  // From four cards up the row is 1600 wide from edge to edge, inside the 1700 of its parent.
  const float pitch = count > 4 ? 1640.f / static_cast<float>(count) : 410.f;
  const float width = std::min(370.f, pitch - 40);
  for (int i = 0; i < count; ++i) {
    // The list counts from 0, while object names, badges and stage numbers count from 1. Scripts
    // click a card by its object name, as the screenshot benchmark does with Stage1Button, so a
    // change of the name breaks them.
    const int stage = i + 1;
    const stages::StageDescription& d = stageList[static_cast<size_t>(i)];
    // Centres the row on 0 for odd and even counts alike: four cards lie at -615, -205, 205 and
    // 615.
    const float x = (static_cast<float>(i) - 0.5f * static_cast<float>(count - 1)) * pitch;
    RectTransform& card =
        Place(cards.gameObject(), "Stage" + std::to_string(stage) + "Button", kCentre, {x, 0}, {width, 320});
    AddImage(card.gameObject(), art::StageCard(d.look), Color::White(), true);
    cardButtons.push_back(&card.gameObject().AddComponent<engine::Button>());
    // The name fills the card's dark band: a long one is set smaller, then on two lines
    // (five cards leave a translated name no room on one).
    TextStyle n = Title(44);
    Label(card.gameObject(), "Name", kBottom, {0, 48}, {width - 20, 84}, d.name, n);
    TextStyle num = Title(40);
    num.color = {1, 1, 1, 0.9f};
    RectTransform& badge = Place(card.gameObject(), "Number", kTopLeft, {46, -46}, {64, 64});
    // A radius of half the side turns the 64 x 64 plate into a disc.
    AddPlate(badge.gameObject(), {0, 0, 0, 0.35f}, 32);
    AddText(badge.gameObject(), std::to_string(stage), num);
  }
  // The menu panel has a field for the first four stages and a list for the rest. The array holds
  // the addresses of those fields so that one loop can fill both.
  engine::Ref<engine::Button>* fields[] = {&menu.stage1Button, &menu.stage2Button, &menu.stage3Button,
                                            &menu.stage4Button};
  // With six stages, cards 0 to 3 go to the fields and cards 4 and 5 to moreStageButtons. With
  // three stages stage4Button stays unset.
  for (size_t i = 0; i < cardButtons.size(); ++i) {
    if (i < std::size(fields)) *fields[i] = cardButtons[i];
    else menu.moreStageButtons.push_back(cardButtons[i]);
  }
  animator.BindClip("show", CardsSpring(&cards.gameObject()));

  // Five buttons 300 wide at a pitch of 330, centred on 0, which leaves 30 between neighbours. A
  // sixth would need a new pitch for the whole line.
  menu.shareButton = &TextButton(c, "ShareButton", kBottom, {-660, 120}, {300, 100}, Msg("Share"), kPink);
  menu.infoButton = &TextButton(c, "InfoButton", kBottom, {-330, 120}, {300, 100}, Msg("About"), kBlue);
  // This button and the next two go out through extras because the panels they open hold them;
  // Share and About belong to the menu panel itself.
  extras.settings = &TextButton(c, "SettingsButton", kBottom, {0, 120}, {300, 100}, Msg("Settings"), kGreen);
  extras.playCode = &TextButton(c, "PlayCodeButton", kBottom, {330, 120}, {300, 100}, Msg("Play a code"), kPink);
  extras.myMixes = &TextButton(c, "MyMixesButton", kBottom, {660, 120}, {300, 100}, Msg("My mixes"), kBlue);
#ifndef __EMSCRIPTEN__
  // A page is left by closing its tab; a desktop program needs its own way out.
  menu.quitButton = &TextButton(c, "QuitButton", kTopRight, {-150, -80}, {220, 90}, Msg("Quit"), kGrey, 40);
#endif
  return menu;
}

// ---------------------------------------------------------------- panels

#ifdef __EMSCRIPTEN__
constexpr const char* kAboutBody =
    Msg("Glimbo is a little band in your browser. Every sound is made on your device, so every mix is yours.");
// The page fetches only its own files; settings and mixes stay in this browser's storage.
constexpr const char* kAboutPrivacy = Msg("Nothing you do in Glimbo leaves this device.");
#else
constexpr const char* kAboutBody =
    Msg("Glimbo is a little band on your computer. Every sound is made right here, so every mix is yours.");
constexpr const char* kAboutPrivacy = Msg("Nothing you do in Glimbo leaves your computer.");
#endif

InformationPanel& BuildInformation(GameObject& layer, const SceneLinks& links) {
  RectTransform& rt = Fill(layer, "InformationPanel");
  auto& panel = rt.gameObject().AddComponent<InformationPanel>();
  PanelParts parts = PanelContent(rt.gameObject(), {1100, 800});
  panel.content = parts.content;
  GameObject& box = *parts.box;
  Label(box, "Title", kTop, {0, -75}, {900, 90}, Msg("About Glimbo"), Title());
  TextStyle small = Body(30);
  small.color = {1, 1, 1, 0.7f};
  TextStyle version = small;
  version.translate = false;
  // The label is created empty, as the binding supplies the text with Version() in the place of
  // {0}.
  engine::LocalizedText::Bind(Label(box, "Version", kTop, {0, -140}, {900, 44}, "", version), Msg("Version {0}"),
                              {Version()});
  Label(box, "Body", kCentre, {0, 150}, {940, 130},
        kAboutBody,
        Body());
  TextStyle credits = Body(32);
  credits.alignment = engine::TextAnchor::MiddleCenter;
  Label(box, "Credits", kCentre, {0, -25}, {980, 190},
        Msg("Credits\nMade by the Glimbo team. Every sound is synthesized and every picture drawn by the "
            "game's own code.\nText set in DejaVu Sans."),
        credits);
  Label(box, "Privacy", kCentre, {0, -165}, {980, 50}, kAboutPrivacy, small);
  // The policy itself is a page shipped with the game; a tap on the link opens it.
  RectTransform& linksRect = Place(box, "LinksText", kBottom, {0, 85}, TouchSize(box, {700, 80}));
  auto& text = linksRect.gameObject().AddComponent<engine::LinkText>();
  // Without a policy address no PolicyLink is added, and further down the text is told to take no
  // taps, so a dead link cannot swallow them.
  if (!links.privacyPolicyUrl.empty()) {
    auto& policy = linksRect.gameObject().AddComponent<PolicyLink>();
    policy.pages = links.privacyPolicyPages;
    policy.fallbackUrl = links.privacyPolicyUrl;
    // Comes after both fields are set, so that it finds the pages and the fallback address in
    // place.
    policy.Refresh();
  }
  text.fontSize = 46;
  text.bold = true;
  text.color = art::Rgb(140, 210, 255);
  text.alignment = engine::TextAnchor::MiddleCenter;
  text.raycastTarget = !links.privacyPolicyUrl.empty();
  linksRect.gameObject().AddComponent<ClickableText>();
  panel.closeButton = &CloseButton(box);
  return panel;
}

ReviewPanel& BuildReview(GameObject& layer) {
  RectTransform& rt = Fill(layer, "ReviewPanel");
  auto& panel = rt.gameObject().AddComponent<ReviewPanel>();
  PanelParts parts = PanelContent(rt.gameObject(), {1000, 560});
  panel.content = parts.content;
  GameObject& box = *parts.box;
  Label(box, "Title", kTop, {0, -90}, {900, 90}, Msg("Enjoying Glimbo?"), Title());
  Label(box, "Body", kCentre, {0, 40}, {860, 120},
        Msg("You have made a few mixes now. Does the band make you smile?"), Body());
  panel.likeButton =
      &TextButton(box, "LikeButton", kBottom, {-200, 110}, {340, 110}, Msg("Yes, I love it!"), kGreen, 40);
  panel.dislikeButton =
      &TextButton(box, "DislikeButton", kBottom, {200, 110}, {340, 110}, Msg("Not really"), kGrey, 40);
  panel.closeButton = &CloseButton(box);
  return panel;
}

// The panel gets the menu button that opens it, so BuildMenu must have run before.
SettingsPanel& BuildSettings(GameObject& layer, engine::Button* openButton) {
  RectTransform& rt = Fill(layer, "SettingsPanel");
  auto& panel = rt.gameObject().AddComponent<SettingsPanel>();
  // A finger's sliders need taller rows, and the panel room for them.
  const bool touch = TouchLayout(rt.gameObject());
  PanelParts parts = PanelContent(rt.gameObject(), {1100, touch ? 1000.f : 900.f});
  panel.content = parts.content;
  GameObject& box = *parts.box;
  engine::Text& title = Label(box, "Title", kTop, {0, -80}, {900, 90}, Msg("Settings"), Title());
  // Held down, the title shows the developer switch.
  title.raycastTarget = true;
  title.gameObject().AddComponent<LongPressReveal>().panel = &panel;
  // One line of the volume table. The two pointers lead to fields of the panel, which the loop
  // below fills with the slider and the percentage label it makes.
  struct Row {
    // Name of the slider's object; the percentage label takes the same name with Value added.
    const char* name;
    const char* label;
    engine::Ref<engine::Slider>* slot;
    engine::Ref<engine::Text>* value;
    Color colour;
  };
  Row rows[3] = {{"MasterVolumeSlider", Msg("Volume"), &panel.masterVolumeSlider, &panel.masterVolumeValue, kPink},
                 {"MusicVolumeSlider", Msg("Music & band"), &panel.musicVolumeSlider, &panel.musicVolumeValue, kBlue},
                 {"SfxVolumeSlider", Msg("Effects"), &panel.sfxVolumeSlider, &panel.sfxVolumeValue, kGreen}};
  TextStyle rowLabel = Body(40);
  rowLabel.alignment = engine::TextAnchor::MiddleLeft;
  rowLabel.wrap = false;
  TextStyle value = Body(38);
  value.alignment = engine::TextAnchor::MiddleRight;
  value.wrap = false;
  for (int i = 0; i < 3; ++i) {
    // The rows lie at 185, 70 and -45 with a mouse, and at 235, 100 and -35 for a finger. The hint
    // and the language button below have touch positions of their own, so they must move along
    // when the pitch changes.
    const float y = touch ? 235 - 135.f * i : 185 - 115.f * i;
    // Three columns that must not overlap: the label covers -480 to -180, the slider -160 to 300
    // and the percentage 330 to 480. The text 100% matches the slider's start value of 1 on its
    // range from 0 to 1.
    Label(box, std::string("Label ") + rows[i].label, kCentre, {-330, y}, {300, 60}, rows[i].label, rowLabel);
    *rows[i].slot =
        &MakeSlider(box, rows[i].name, kCentre, {70, y}, {460, 56}, 0, 1, false, 1, rows[i].colour);
    *rows[i].value = &Label(box, std::string(rows[i].name) + "Value", kCentre, {405, y}, {150, 60}, "100%", value);
  }
  TextStyle hint = Body(28);
  hint.color = {1, 1, 1, 0.7f};
  hint.wrap = touch;  // set larger on a phone: two lines
  Label(box, "MusicHint", kCentre, {0, touch ? -130.f : -100.f}, {1000, touch ? 90.f : 44.f}, Msg("Music & band turns down the menu music and the band on a stage."),
        hint);
  // Each language named in itself, so a player can always find their own.
  engine::Button& language =
      TextButton(box, "LanguageButton", kCentre, {0, touch ? -240.f : -190.f}, {520, 90}, "", kBlue, 34);
  // The button is made without a text, and the chooser is handed both the button and its label to
  // name the language.
  auto& chooser = language.gameObject().AddComponent<LanguageButton>();
  chooser.button = &language;
  // TextButton names its text child Label, and the result of Find is used without a check here and
  // in the other builders. Renaming that child would make these lines follow a null pointer.
  chooser.label = language.gameObject().Find("Label")->GetComponent<engine::Text>();
  // Wider on a phone, where the labels are set larger.
  const float side = touch ? 340.f : 290.f, sideAt = touch ? 405.f : 385.f;
  // With a mouse the three buttons just fit: the middle one covers -220 to 220 and the outer ones
  // 240 to 530 on either side, inside the 550 of half the box.
  engine::Button& vibration = TextButton(box, "VibrationButton", kBottom, {-sideAt, 110}, {side, 100},
                                         Msg("Vibration: ON"), art::Rgb(255, 170, 60), 32);
  panel.vibrationButton = &vibration;
  panel.vibrationText = vibration.gameObject().Find("Label")->GetComponent<engine::Text>();
  panel.ageAnswerButton =
      &TextButton(box, "AgeAnswerButton", kBottom, {0, 110}, {touch ? 460.f : 440.f, 100}, Msg("Change my age answer"), kBlue, 32);
  engine::Button& developer =
      TextButton(box, "DeveloperButton", kBottom, {sideAt, 110}, {side, 100}, Msg("Developer: OFF"), kGrey, 32);
  panel.developerButton = &developer;
  panel.developerText = developer.gameObject().Find("Label")->GetComponent<engine::Text>();

  panel.openButton = openButton;
  panel.closeButton = &CloseButton(box);
  return panel;
}

PlayCodePanel& BuildPlayCode(GameObject& layer, engine::Button* openButton) {
  RectTransform& rt = Fill(layer, "PlayCodePanel");
  auto& panel = rt.gameObject().AddComponent<PlayCodePanel>();
  PanelParts parts = PanelContent(rt.gameObject(), {1100, 620});
  panel.content = parts.content;
  GameObject& box = *parts.box;
  Label(box, "Title", kTop, {0, -80}, {1000, 90}, Msg("Play a code"), Title());
  Label(box, "Hint", kTop, {0, -170}, {1000, 60}, Msg("Type or paste (Ctrl+V) a mix code or a mix link"), Body(34));
  RectTransform& field = Place(box, "CodeField", kCentre, {0, 10}, {900, 110});
  AddPlate(field.gameObject(), {0, 0, 0, 0.4f}, 24);
  TextStyle code = Title(52);
  code.wrap = false;
  code.translate = false;  // the field shows what is typed; the panel puts its prompt there
  // The style has translation switched off for the sake of typed codes, so the prompt has to be
  // translated here by hand.
  panel.fieldText = &AddText(field.gameObject(), engine::Tr(PlayCodePanel::kPrompt), code);
  panel.playButton = &TextButton(box, "PlayCodeGoButton", kBottom, {0, 100}, {360, 100}, Msg("Play"), kGreen);
  panel.openButton = openButton;
  panel.closeButton = &CloseButton(box);
  return panel;
}

// The output group is the one saved mixes play through; openButton is the menu button the panel
// listens for.
MyMixesPanel& BuildMyMixes(GameObject& layer, engine::Button* openButton, engine::AudioMixerGroup* output) {
  RectTransform& rt = Fill(layer, "MyMixesPanel");
  auto& panel = rt.gameObject().AddComponent<MyMixesPanel>();
  PanelParts parts = PanelContent(rt.gameObject(), {1760, 940});
  panel.content = parts.content;
  GameObject& box = *parts.box;
  Label(box, "Title", kTop, {0, -70}, {1200, 90}, Msg("My mixes"), Title());
  TextStyle line = Body(34);
  line.alignment = engine::TextAnchor::MiddleLeft;
  line.wrap = false;
  TextStyle details = Body(27);
  details.alignment = engine::TextAnchor::MiddleLeft;
  details.wrap = false;
  details.color = {1, 1, 1, 0.7f};
  // A finger needs taller rows: fewer of them fit.
  const bool touch = TouchLayout(box);
  const float pitch = touch ? 150.f : 105.f;
  // This many entries of the panel's rows get widgets; on a touch layout the entries after the
  // fourth keep empty fields, so code that walks the rows has to stop at shownRows.
  panel.shownRows = touch ? 4 : MyMixesPanel::kRows;
  // Where the files are out of the player's reach (the browser), each row offers its file.
  const bool offer = engine::FileOffer::canDownload();
  // The text starts 20 from the left edge of a row 1640 wide. With files on offer it ends at 500,
  // just before the Download button at 510; without, it ends at 940, before the Play button at
  // 955. Moving a button means changing these widths.
  const float textWidth = offer ? 480.f : 920.f;
  if (offer) line.size = 30;
  for (int i = 0; i < panel.shownRows; ++i) {
    const std::string n = std::to_string(i + 1);
    // Rows hang from the top of the box: with a mouse their centres are at -180, -285, -390 and so
    // on. A row is 11 lower than the pitch, 94 out of 105, which makes the gap between two rows.
    RectTransform& row = Place(box, "MixRow " + n, kTop, {0, -180.f - pitch * static_cast<float>(i)}, {1640, pitch - 11});
    AddPlate(row.gameObject(), {1, 1, 1, 0.08f}, 18);
    MyMixesPanel::Row& r = panel.rows[static_cast<size_t>(i)];
    r.root = &row.gameObject();
    const Vec2 left{0, 0.5f}, right{1, 0.5f};
    // The buttons wide enough for their longest word in every language ("Umbenennen").
    r.text = &Label(row.gameObject(), "MixName", left, {20 + textWidth / 2, 20}, {textWidth, 46}, "", line);
    r.details = &Label(row.gameObject(), "MixDetails", left, {20 + textWidth / 2, -24}, {textWidth, 40}, "", details);
    // The row number in the object names keeps the buttons of different rows apart, as in
    // PlayButton 1 and PlayButton 2.
    r.play = &TextButton(row.gameObject(), "PlayButton " + n, right, {-580, 0}, {210, 76}, Msg("Play"), kGreen, 36);
    r.playLabel = r.play->gameObject().Find("Label")->GetComponent<engine::Text>();
    r.rename = &TextButton(row.gameObject(), "RenameButton " + n, right, {-345, 0}, {240, 76}, Msg("Rename"), kBlue, 36);
    r.remove = &TextButton(row.gameObject(), "DeleteButton " + n, right, {-115, 0}, {200, 76}, Msg("Delete"), kPink, 36);
    // Where files cannot be downloaded, download and share stay unset in the row, and users of
    // these fields must allow for that.
    if (offer) {
      r.download = &TextButton(row.gameObject(), "DownloadButton " + n, right, {-1010, 0}, {240, 76}, Msg("Download"), kGrey, 36);
      r.share = &TextButton(row.gameObject(), "ShareFileButton " + n, right, {-790, 0}, {190, 76}, Msg("Share"), kPink, 36);
    }
  }
  TextStyle status = Body(32);
  status.wrap = false;
  panel.statusText = &Label(box, "MixStatus", kBottom, {0, 150}, {1500, 50}, "", status);
#ifndef __EMSCRIPTEN__
  panel.openFolderButton = &TextButton(box, "OpenFolderButton", kBottom, {0, 70}, {420, 90}, Msg("Open the folder"), kGrey, 38);
#endif
  // The question before a delete, and the field of a rename, over the list.
  RectTransform& confirm = Place(box, "ConfirmDeleteBox", kCentre, {0, 0}, {1200, 360});
  AddImage(confirm.gameObject(), art::Panel(kPanelFill, kPanelRim), Color::White(), true);
  panel.confirmBox = &confirm.gameObject();
  TextStyle question = Title(40);
  question.wrap = true;
  panel.confirmText = &Label(confirm.gameObject(), "ConfirmText", kTop, {0, -100}, {1100, 140}, "", question);
  panel.confirmDeleteButton =
      &TextButton(confirm.gameObject(), "ConfirmDeleteButton", kBottom, {-180, 80}, {300, 96}, Msg("Delete"), kPink);
  panel.cancelDeleteButton =
      &TextButton(confirm.gameObject(), "CancelDeleteButton", kBottom, {180, 80}, {300, 96}, Msg("Keep it"), kGrey);
  // Takes the same place as the question box, so the two cover each other and should not be up
  // together.
  RectTransform& rename = Place(box, "RenameBox", kCentre, {0, 0}, {1200, 380});
  AddImage(rename.gameObject(), art::Panel(kPanelFill, kPanelRim), Color::White(), true);
  panel.renameBox = &rename.gameObject();
  Label(rename.gameObject(), "RenameTitle", kTop, {0, -60}, {1100, 70}, Msg("New name"), Title(44));
  RectTransform& field = Place(rename.gameObject(), "RenameField", kCentre, {0, 20}, {1100, 90});
  AddPlate(field.gameObject(), {0, 0, 0, 0.4f}, 20);
  TextStyle fieldStyle = Title(40);
  panel.renameText = &AddText(field.gameObject(), "", fieldStyle);
  panel.renameOkButton =
      &TextButton(rename.gameObject(), "RenameOkButton", kBottom, {-180, 70}, {300, 96}, Msg("Rename"), kGreen);
  panel.renameCancelButton =
      &TextButton(rename.gameObject(), "RenameCancelButton", kBottom, {180, 70}, {300, 96}, Msg("Cancel"), kGrey);
  // The source sits on the panel's own object and not inside content, so hiding the content does
  // not switch off the object that plays.
  auto& source = rt.gameObject().AddComponent<engine::AudioSource>();
  // No clip has been given yet, and nothing should sound until a mix is chosen.
  source.playOnAwake = false;
  // Build passes the Music group here. The menu music has a child group of its own, so it can be
  // held without silencing the mix played through this source.
  source.outputAudioMixerGroup = output;
  panel.player = &source;
  panel.openButton = openButton;
  panel.closeButton = &CloseButton(box);
  return panel;
}

// Unlike the other panels built with PanelContent, this one gets no close button: accepting is the
// one button it offers.
WelcomePanel& BuildWelcome(GameObject& layer) {
  RectTransform& rt = Fill(layer, "WelcomePanel");
  auto& panel = rt.gameObject().AddComponent<WelcomePanel>();
  // The backdrop is far denser than the usual one, 0.92 against 0.6, so little of the menu shows
  // behind the question.
  PanelParts parts = PanelContent(rt.gameObject(), {1040, 760}, {0.08f, 0.05f, 0.2f, 0.92f});
  panel.content = parts.content;
  GameObject& box = *parts.box;
  Label(box, "Title", kTop, {0, -85}, {960, 90}, Msg("Welcome to Glimbo!"), Title());
  Label(box, "Question", kTop, {0, -175}, {960, 60}, Msg("How old are you?"), Body(44));
  // No age is suggested: the text asks until one is picked. The thumb waits at the left end
  // (1); the first Right arrow picks 2, digits typed pick their number.
  TextStyle age = Title(110);
  age.color = art::Rgb(255, 236, 110);
  panel.yearOldText = &Label(box, "AgeText", kCentre, {0, 40}, {300, 130}, "?", age);
  // Whole numbers from 1 to 100, starting at 1. Since the slider holds 1 before the player has
  // touched it, its value alone does not tell whether an age was picked.
  panel.yearOldSlider = &MakeSlider(box, "AgeSlider", kCentre, {0, -85}, {760, 64}, 1, 100, true, 1, kPink);
  TextStyle note = Body(29);
  const bool touch = TouchLayout(box);
  note.wrap = touch;  // set larger on a phone: two lines
  Label(box, "Note", kCentre, {0, touch ? -175.f : -170.f}, {980, touch ? 90.f : 50.f},
        Msg("Your answer sets the game's ads and privacy settings: it is your consent step."), note);
  panel.acceptButton =
      &TextButton(box, "AcceptButton", kBottom, {0, 100}, {420, 110}, Msg("Let's play!"), kGreen, 48);
  return panel;
}

// Built in the browser as well, where the menu has no Quit button, because Build hands this panel
// to the keyboard shortcuts in both cases.
QuitPanel& BuildQuit(GameObject& layer) {
  RectTransform& rt = Fill(layer, "QuitPanel");
  auto& panel = rt.gameObject().AddComponent<QuitPanel>();
  PanelParts parts = PanelContent(rt.gameObject(), {900, 460});
  panel.content = parts.content;
  GameObject& box = *parts.box;
  Label(box, "Title", kTop, {0, -90}, {800, 90}, Msg("Quit Glimbo?"), Title());
  Label(box, "Body", kCentre, {0, 20}, {800, 70}, Msg("Your settings are saved."), Body());
  panel.stayButton = &TextButton(box, "StayButton", kBottom, {-190, 100}, {340, 110}, Msg("Keep playing"), kGreen, 40);
  panel.quitButton = &TextButton(box, "QuitConfirmButton", kBottom, {190, 100}, {300, 110}, Msg("Quit"), kPink, 40);
  panel.closeButton = &CloseButton(box);
  return panel;
}

ScreenBlocker& BuildBlocker(GameObject& layer) {
  RectTransform& rt = Fill(layer, "ScreenBlocker");
  GameObject& g = rt.gameObject();
  auto& animator = g.AddComponent<engine::Animator>();
  // The clip fades the graphics below this object, so the whisper text goes together with the
  // plate, within 0.3 s.
  animator.BindClip("fadeout", FadeOutAndRestore(0.3f));
  auto& blocker = g.AddComponent<ScreenBlocker>();
  RectTransform& content = Fill(g, "Content");
  blocker.content = &content.gameObject();
  // Fully opaque and tap-taking: while it is up, neither the view nor a tap gets through to the
  // stage change behind it.
  blocker.screenBlocker = &AddPlate(content.gameObject(), {0.02f, 0, 0.04f, 1}, 0, true);
  TextStyle s = Title(72);
  s.color = art::Rgb(220, 30, 60);
  Label(content.gameObject(), "Whisper", kCentre, {0, 0}, {1400, 120}, Msg("Something stirs in the dark..."), s);
  return blocker;
}

// Builds the log window and the corner button that opens it. The window is centred at 500, 500 and
// covers 40 to 960 across and 100 to 900 up, which leaves the strip below it free for the button:
// with a mouse that one covers 12 to 68 in both directions.
MobileDebug& BuildDebug(GameObject& layer) {
  RectTransform& rt = Fill(layer, "MobileDebug");
  GameObject& g = rt.gameObject();
  auto& debug = g.AddComponent<MobileDebug>();
  // Low on the left: the banner at the top centre never covers its buttons.
  RectTransform& content = Place(g, "Content", kBottomLeft, {500, 500}, {920, 800});
  AddImage(content.gameObject(), art::Panel({0.04f, 0.04f, 0.08f, 0.93f}, {0.5f, 1, 0.6f, 0.6f}),
           Color::White(), true);
  GameObject& c = content.gameObject();
  TextStyle head = Title(40);
  head.translate = false;  // the debug log is for developers, in English
  Label(c, "Title", kTop, {0, -55}, {600, 60}, "Debug log", head);
  RectTransform& logRect = Place(c, "LogText", kCentre, {0, -10}, {860, 580});
  TextStyle log;
  log.size = 22;
  log.color = art::Rgb(170, 255, 190);
  // Newest lines at the bottom; the oldest scroll away under the mask.
  log.alignment = engine::TextAnchor::LowerLeft;
  logRect.gameObject().AddComponent<engine::RectMask>();
  debug.logText = &AddText(logRect.gameObject(), "", log);
  debug.content = &c;
  debug.closeButton = &CloseButton(c);
  debug.clearButton = &TextButton(c, "ClearButton", kBottom, {-200, 60}, {300, 80}, "Clear", kGrey, 34, false);
  debug.adDebuggerButton =
      &TextButton(c, "AdDebuggerButton", kBottom, {180, 60}, {360, 80}, "Ad debugger", kBlue, 34, false);
  // The corner button is outside the content, so it stays while the log is hidden.
  const float corner = TouchLayout(g) ? kTouchTarget / 2 + 6 : 40;  // whole on screen when it grows
  engine::Button& open = SymbolButton(g, "DebugButton", kBottomLeft, {corner, corner}, {56, 56}, art::Symbol::Debug,
                                      {0.3f, 0.3f, 0.4f, 0.55f});
  // The listener looks the log up when clicked and captures nothing, so it holds no pointer that
  // could outlive the component; without an instance the click does nothing.
  open.onClick.AddListener([] {
    if (MobileDebug* m = MobileDebug::Instance()) m->Show();
  });
  return debug;
}

// ---------------------------------------------------------------- managers

AudioManager& BuildAudio(GameObject& root, engine::AudioMixer& mixer) {
  GameObject& g = root.CreateChild("AudioManager");
  // The sources first: the manager gathers its effect pool on creation.
  auto& sfx = g.AddComponent<engine::AudioSource>();
  // A source that does not loop is what the manager takes into its effect pool, so this must be
  // set before AudioManager is added below.
  sfx.loop = false;
  sfx.outputAudioMixerGroup = mixer.FindGroup("Sfx");
  auto& music = g.AddComponent<engine::AudioSource>();
  music.loop = true;  // stays out of the effect pool
  // Goes through the child group and not through Music directly, so that MusicPause can hold the
  // menu tune alone.
  music.outputAudioMixerGroup = mixer.FindGroup("MenuMusic");
  // Something played over the menu (a saved mix) holds the menu music meanwhile.
  auto& pause = g.AddComponent<MusicPause>();
  pause.mixer = &mixer;
  pause.music = &music;
  auto& audio = g.AddComponent<AudioManager>();
  audio.mixer = &mixer;
  audio.musicMixerGroup = mixer.FindGroup("Music");
  audio.sfxMixerGroup = mixer.FindGroup("Sfx");
  audio.sfxAudioSource = &sfx;
  audio.musicAudioSource = &music;
  return audio;
}

// Effects and music hang directly under the master, and the menu music under Music. The player's
// music volume therefore reaches the menu tune as well, while holding the menu tune leaves the
// rest of Music as it is.
std::shared_ptr<engine::AudioMixer> MakeMixer() {
  auto mixer = std::make_shared<engine::AudioMixer>(AudioManager::MASTER_VOLUME_KEY);
  mixer->AddGroup("Music", nullptr, AudioManager::MUSIC_VOLUME_KEY);
  mixer->AddGroup("Sfx", nullptr, AudioManager::SFX_VOLUME_KEY);
  // Music is found by name as the parent, so it has to be added first.
  mixer->AddGroup("MenuMusic", mixer->FindGroup("Music"), MusicPause::kParameter);
  return mixer;
}

// Runs inside the prefab's build function and wires the scene from the back to the front. It takes
// the links and the stage list by reference and uses them during the call.
void Build(GameObject& root, const std::shared_ptr<SoundBank>& bank, const SceneLinks& links,
           const std::vector<stages::StageDescription>& stageList) {
  std::shared_ptr<engine::AudioMixer> mixer = MakeMixer();
  // The band plays through the same Music group as the saved mixes, so one slider governs them
  // together.
  StageAssets assets{bank, mixer, mixer->FindGroup("Music")};

  GameObject& main = CanvasLayer(root, "MainCanvas", canvas::kMain);
  // Made before the menu, so the stages placed in it lie under the menu's opaque backdrop.
  RectTransform& stageContainer = Fill(main, "StageContainer");
  MenuExtras extras;
  std::vector<engine::Button*> cards;
  MainMenuPanel& menu = BuildMenu(main, stageList, cards, extras);
  for (size_t i = 0; i < cards.size(); ++i) {
    // Added to the card's own object, next to its button. The stage number is the index plus one,
    // the same numbering as for the stage prefabs below.
    auto& prefetch = cards[i]->gameObject().AddComponent<StagePrefetch>();
    prefetch.bank = bank;
    prefetch.stage = static_cast<int>(i) + 1;
  }

  GameObject& panels = CanvasLayer(root, "PanelCanvas", canvas::kPanels);
  InformationPanel& info = BuildInformation(panels, links);
  ReviewPanel& review = BuildReview(panels);
  SettingsPanel& settings = BuildSettings(panels, extras.settings);
  BuildPlayCode(panels, extras.playCode);
  // Kept because one field is still open: musicPause is set further down, once the audio manager
  // exists.
  MyMixesPanel* myMixes = &BuildMyMixes(panels, extras.myMixes, mixer->FindGroup("Music"));
  BuildWelcome(panels);
  QuitPanel& quit = BuildQuit(panels);

  GameObject& blocker = CanvasLayer(root, "BlockerCanvas", canvas::kBlocker);
  BuildBlocker(blocker);
  // Without a sound device a mark stays in the corner of every screen; a tap tries again.
  GameObject& soundLayer = CanvasLayer(root, "SoundMarkCanvas", canvas::kSoundMark);
  // The component sits on the layer and not on the button, which starts switched off; on the
  // button itself it would be switched off too and could not bring the mark up.
  auto& soundMark = soundLayer.AddComponent<SoundMark>();
  // With a mouse the 84 wide mark ends 16 from both edges of the screen. On a touch layout the
  // distance follows the size of a finger's target.
  const float markCorner = TouchLayout(soundLayer) ? kTouchTarget / 2 + 6 : 58;
  engine::Button& markButton = SymbolButton(soundLayer, "SoundMark", kBottomRight, {-markCorner, markCorner},
                                            {84, 84}, art::Symbol::Mute, art::Rgb(230, 80, 90));
  markButton.gameObject().SetActive(false);
  soundMark.mark = &markButton.gameObject();
  soundMark.button = &markButton;
  GameObject& debug = CanvasLayer(root, "DebugCanvas", canvas::kDebug);
  MobileDebug& debugLog = BuildDebug(debug);
  // Players never meet the debug log; developers turn it on in the settings or with --debug.
  settings.debugButton = debugLog.gameObject().Find("DebugButton");
  settings.developerForced = links.debugButton;
  // The button object is hidden here, not the MobileDebug component, which stays active on its
  // parent and keeps its place in the scene.
  if (GameObject* b = settings.debugButton.get()) b->SetActive(links.debugButton);

  // Keyboard play: the focus ring above the panels, under the on-screen log.
  GameObject& focus = CanvasLayer(root, "FocusCanvas", canvas::kFocus);
  auto& navigation = focus.AddComponent<engine::KeyboardNavigation>();
  RectTransform& ring = Place(focus, "FocusRing", kBottomLeft, {0, 0}, {100, 100});
  // The last argument keeps the ring from taking taps; otherwise it would cover the very widget it
  // marks.
  AddImage(ring.gameObject(), art::FocusRing(), Color::White(), false);
  ring.gameObject().SetActive(false);
  navigation.ring = &ring;
  // The name of the sound whose icon is carried, focused or under the mouse.
  GameObject& nameLayer = CanvasLayer(root, "SoundNameCanvas", canvas::kHover);
  auto& nameTag = nameLayer.AddComponent<SoundNameTag>();
  RectTransform& tagRect = Place(nameLayer, "SoundNameTag", kBottomLeft, {0, 0}, {360, 58});
  // A radius of 29 is half the height of 58, which rounds the ends of the tag completely.
  AddPlate(tagRect.gameObject(), {0.08f, 0.06f, 0.16f, 0.9f}, 29);
  TextStyle tagText = Body(32);
  tagText.bold = true;
  tagText.wrap = false;
  nameTag.label = &AddText(tagRect.gameObject(), "", tagText);
  tagRect.gameObject().SetActive(false);
  nameTag.tag = &tagRect.gameObject();
  // The first-run hint: a hand that carries a sound onto a friend until the first drop.
  GameObject& hintLayer = CanvasLayer(root, "HintCanvas", canvas::kHint);
  // Sits on the layer because its Update has to run while the hand is off: it is that Update which
  // switches the hand on and off.
  auto& hint = hintLayer.AddComponent<FirstDropHint>();
  RectTransform& handRect = Place(hintLayer, "HintHand", kBottomLeft, {0, 0}, {120, 120});
  RectTransform& ghostRect = Place(handRect.gameObject(), "HintGhost", kCentre, {0, 0}, {110, 110});
  // Starts without a picture; FirstDropHint puts in that of the icon when the hint appears. The
  // ghost is centred in the hand's object, so it travels exactly from the middle of the icon to
  // the middle of the character.
  hint.ghost = &AddImage(ghostRect.gameObject(), {}, {1, 1, 1, 0.6f});
  // A pointing hand of rounded pieces: the palm below and right, the finger on the icon.
  const Color skin = art::Rgb(255, 226, 196), edge = art::Rgb(60, 40, 70);
  // The order of the pieces makes the drawing. The edges of palm and finger come first and their
  // fills after, so no outline is left where the two meet; the thumb comes last with its own edge,
  // which shows against the palm. An edge is 3 or 4 larger than its fill on every side, as with
  // the palm's 78 x 70 under 70 x 62.
  struct Piece {
    const char* name;
    Vec2 at, size;
    float radius;
    Color colour;
  } pieces[] = {{"PalmEdge", {40, -58}, {78, 70}, 24, edge},   {"FingerEdge", {8, -10}, {32, 78}, 16, edge},
                {"Palm", {40, -58}, {70, 62}, 20, skin},       {"Finger", {8, -10}, {24, 70}, 12, skin},
                {"ThumbEdge", {70, -36}, {34, 26}, 13, edge},  {"Thumb", {70, -36}, {28, 20}, 10, skin}};
  for (const Piece& p : pieces)
    AddPlate(Place(handRect.gameObject(), p.name, kCentre, p.at, p.size).gameObject(), p.colour, p.radius);
  // Off at first, as FirstDropHint shows it when its conditions are met.
  handRect.gameObject().SetActive(false);
  hint.hand = &handRect.gameObject();
  // A mouse's hover: a light sheen over what a click would reach, and a hand pointer.
  if (!TouchLayout(root)) {
    GameObject& hoverLayer = CanvasLayer(root, "HoverCanvas", canvas::kHover);
    auto& hover = hoverLayer.AddComponent<engine::PointerHover>();
    RectTransform& sheen = Place(hoverLayer, "HoverHighlight", kBottomLeft, {0, 0}, {100, 100});
    AddPlate(sheen.gameObject(), {1, 1, 1, 0.22f}, 22);
    sheen.gameObject().SetActive(false);
    hover.highlight = &sheen;
  }
  // Comes after the focus layer and the quit panel because it takes pointers to both.
  auto& shortcuts = root.CreateChild("KeyboardShortcuts").AddComponent<KeyboardShortcuts>();
  shortcuts.navigation = &navigation;
  shortcuts.quitPanel = &quit;

  auto& gm = root.CreateChild("GameManager").AddComponent<GameManager>();
  gm.mainMenuPanel = &menu;
  gm.reviewPanel = &review;
  gm.informationPanel = &info;
  gm.stageContainer = &stageContainer;
  gm.allowInAppReview = true;
  // Must be set before the loop below, which passes it on to the stage prefabs.
  gm.horrorStage = stages::HorrorStage(stageList);
  // Prefabs are added in the order of stageList, the same order as the cards, so index i is stage
  // i + 1 in both. Sorting or filtering one of them alone would open the wrong stage.
  for (size_t i = 0; i < stageList.size(); ++i)
    gm.stragePrefabs.push_back(MakeStagePrefab(stageList[i], static_cast<int>(i) + 1, assets, gm.horrorStage));
  auto& codes = gm.gameObject().AddComponent<MixCodePlayer>();
  codes.pageAddress = links.pageAddress;
  codes.startCode = links.mixCode;
  gm.gameObject().AddComponent<TakeRecorder>();

  auto& ads = root.CreateChild("AdsManager").AddComponent<AdsManager>();
  ads.debug = true;  // the ad traffic is worth reading in the log of a session
  ads.delayForInitAds = 10;
  ads.timeIntervalShowInterstitialAds = 180;

  root.CreateChild("UIManager").AddComponent<UIManager>();
  root.CreateChild("SwipeDetection").AddComponent<SwipeDetection>();
  AudioManager& audio = BuildAudio(root, *mixer);
  // BuildAudio puts MusicPause on the same object as the audio manager, which is why it can be
  // reached from the returned component.
  myMixes->musicPause = audio.GetComponent<MusicPause>();

  auto& sceneAudio = root.AddComponent<SceneAudio>();
  sceneAudio.bank = bank;
  // Build's own shared pointer ends with this function, while the audio manager and MusicPause
  // were given just the mixer's address. The mixer has to be kept alive by those who receive the
  // shared pointer, here and in StageAssets.
  sceneAudio.mixer = mixer;
  sceneAudio.menu = &menu;
  root.AddComponent<ButtonSounds>();
}

}  // namespace

GameObject& BuildFirstScene(engine::World& world, std::shared_ptr<SoundBank> bank, const SceneLinks& links,
                            const std::vector<stages::StageDescription>& stageList) {
  // The function captures the parameters by reference. That holds because the prefab is
  // instantiated on the next line, while they still exist; a prefab kept for later use would need
  // copies.
  auto prefab = engine::MakePrefab("Glimbo", [&](GameObject& root) { Build(root, bank, links, stageList); });
  GameObject* root = world.Instantiate(prefab);
  root->setName("Glimbo");
  return *root;
}

}  // namespace content
