#include "content/StageTemplates.h"

#include <string>
#include <vector>

#include "content/Groove.h"
#include "content/MixSaver.h"
#include "content/SceneAudio.h"
#include "content/SoundBank.h"
#include "content/TakeRecorder.h"
#include "content/Ui.h"
#include "content/art/Art.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/ui/LocalizedText.h"
#include "engine/ui/SafeArea.h"
#include "engine/ui/ScaleToFit.h"
#include "game/flow/GameManager.h"
#include "game/flow/MixCodePlayer.h"
#include "game/stage/Beatboxer.h"
#include "game/stage/Conductor.h"
#include "game/stage/IdleGuy.h"
#include "game/stage/LoopControlPopup.h"
#include "game/stage/LoopIcon.h"
#include "content/IconHelp.h"
#include "game/stage/Stage.h"
#include "game/stage/StopAllLoopButton.h"

namespace content {

using engine::Color;
using engine::GameObject;
using engine::RectTransform;
using engine::Vec2;
using namespace ui;

namespace {

RectTransform& RootRect(GameObject& root, Vec2 size) {
  auto& rt = root.AddComponent<RectTransform>();
  rt.anchorMin = rt.anchorMax = kCentre;
  rt.pivot = {0.5f, 0.5f};
  rt.sizeDelta = size;
  return rt;
}

// The sound icon for `id` in the tray, with its sound effects beside it.
// Icons grow to a finger's size in the touch layout; the tray grows and rises with them.
float IconSize(const GameObject& on) { return TouchLayout(on) ? kTouchTarget : layout::kIconSize; }

// `kind` is the sound's.
LoopIcon& MakeIcon(GameObject& tray, int id, art::SoundKind kind, Vec2 position, const std::string& name) {
  RectTransform& rt = Place(tray, "LoopIcon " + std::to_string(id), kCentre, position, {IconSize(tray), IconSize(tray)});
  GameObject& g = rt.gameObject();
  engine::Image& image = AddImage(
      g, id == LoopIcon::kHorrorID ? art::HorrorIcon() : art::Icon(kind, id), Color::White(), true);
  auto& icon = g.AddComponent<LoopIcon>();
  icon.ID = id;
  icon.icon = &image;
  icon.enable = true;
  icon.enableColor = Color::White();
  icon.disableColor = {0.42f, 0.42f, 0.48f, 0.55f};
  g.AddComponent<IconSounds>();
  g.AddComponent<SoundName>().name = name;
  g.AddComponent<TapToDragHint>().skull = id == LoopIcon::kHorrorID;
  return icon;
}

const char* KindLabel(art::SoundKind k) {
  switch (k) {
    case art::SoundKind::Beat:
      return Msg("BEATS");
    case art::SoundKind::Effect:
      return Msg("EFFECTS");
    case art::SoundKind::Melody:
      return Msg("MELODIES");
    case art::SoundKind::Bass:
      return Msg("BASS");
    case art::SoundKind::Voice:
      return Msg("VOICES");
  }
  return "";
}

// Five groups of four icons (2 x 2, one group per kind) and the horror icon at the end.
// Returns the icons by ID (index ID - 1) and the horror icon last.
std::vector<LoopIcon*> MakeTray(GameObject& stageRoot, const stages::StageDescription& stage) {
  const float grow = IconSize(stageRoot) - layout::kIconSize;
  RectTransform& tray = Place(stageRoot, "Tray", kBottom, {0, layout::kTrayCentreY + grow * 1.5f},
                              {1400 + grow * 10, layout::kTrayHeight + grow * 2});
  AddImage(tray.gameObject(), art::Panel(Color{0.1f, 0.07f, 0.2f, 0.62f}, Color{1, 1, 1, 0.35f}));
  tray.gameObject().AddComponent<engine::ScaleToFit>().margin = 20;
  std::vector<LoopIcon*> icons(sounds::kSoundsPerStage + 1, nullptr);
  const float step = IconSize(stageRoot) + 10;  // icon pitch inside a group
  const float groupWidth = 2 * step + 26;
  const float firstGroupX = -2.5f * groupWidth - 50;
  const float rowTop = 35 + grow * 0.5f, rowBottom = rowTop - step;
  TextStyle labelStyle;
  labelStyle.size = 24;
  labelStyle.bold = true;
  labelStyle.color = {1, 1, 1, 0.9f};
  for (int group = 0; group < 5; ++group) {
    float cx = firstGroupX + groupWidth * (static_cast<float>(group) + 0.5f);
    const art::SoundKind kind = stage.sounds[static_cast<size_t>(group * 4)].kind;
    Label(tray.gameObject(), std::string("Label ") + KindLabel(kind), kCentre,
          {cx, rowTop + step * 0.5f + 16}, {groupWidth, 32}, KindLabel(kind), labelStyle)
        .color = art::KindColor(kind);
    for (int k = 0; k < 4; ++k) {
      int id = group * 4 + k + 1;
      Vec2 pos{cx + (k % 2 == 0 ? -step * 0.5f : step * 0.5f), k < 2 ? rowTop : rowBottom};
      const art::SoundKind own = stage.sounds[static_cast<size_t>(id - 1)].kind;
      icons[static_cast<size_t>(id - 1)] =
          &MakeIcon(tray.gameObject(), id, own, pos, stage.sounds[static_cast<size_t>(id - 1)].name);
    }
  }
  float hx = firstGroupX + groupWidth * 5 + 75;
  Label(tray.gameObject(), "Label SURPRISE", kCentre, {hx, rowTop + step * 0.5f + 16}, {150, 32}, "???",
        labelStyle)
      .color = {1, 0.35f, 0.4f, 1};
  icons.back() = &MakeIcon(tray.gameObject(), LoopIcon::kHorrorID, art::SoundKind::Voice,
                           {hx, (rowTop + rowBottom) * 0.5f}, icon_texts::kSkullName);
  return icons;
}

StopAllLoopButton& MakeStopAll(GameObject& stageRoot) {
  const Vec2 size{170, 170};
  RectTransform& group = Place(stageRoot, "StopAllGroup", kTopRight, {-125, -125}, size);
  RectTransform& rt = Place(group.gameObject(), "StopAllLoopButton", kCentre, {0, 0}, size);
  GameObject& g = rt.gameObject();
  AddImage(g, art::SymbolButton(art::Symbol::Stop, art::Rgb(240, 70, 90)), Color::White(), true);
  g.AddComponent<engine::Button>();
  auto& stopAll = g.AddComponent<StopAllLoopButton>();
  // The indicator is a ring around the button that fills as the loop runs.
  RectTransform& ring = Place(g, "BeatIndicator", kCentre, {0, 0}, {size.x + 34, size.y + 34});
  engine::Image& indicator = AddImage(ring.gameObject(), art::Ring(art::Rgb(255, 236, 110), 14));
  indicator.type = engine::Image::Type::Filled;
  indicator.fillMethod = engine::Image::FillMethod::Radial360;
  indicator.setFillAmount(0);
  stopAll.beatIndicator = &indicator;
  // While the clock rests the block image lies over the button and takes its taps.
  RectTransform& block = Place(group.gameObject(), "BlockImage", kCentre, {0, 0}, size);
  stopAll.blockImage = &AddImage(block.gameObject(), art::Resting(), Color::White(), true);
  return stopAll;
}

LoopControlPopup& MakePopup(GameObject& stageRoot) {
  RectTransform& rt = Fill(stageRoot, "LoopControlPopup");
  GameObject& g = rt.gameObject();
  auto& popup = g.AddComponent<LoopControlPopup>();
  RectTransform& content = Fill(g, "Content");
  // In the touch layout the close button joins the row, right of the others.
  const bool touch = TouchLayout(stageRoot);
  RectTransform& frame = Place(content.gameObject(), "Frame", kBottom, {0, layout::kPopupFrameY},
                               {touch ? 640.f : 470.f, touch ? 170.f : 150.f});
  AddImage(frame.gameObject(), art::Bubble(art::Rgb(44, 34, 78)), Color::White(), true);
  GameObject& f = frame.gameObject();
  const Vec2 b{112, 112};
  const float x0 = touch ? -217.5f : -135, pitch = touch ? 145.f : 135;
  popup.muteButton =
      &SymbolButton(f, "MuteButton", kCentre, {x0, 0}, b, art::Symbol::Mute, art::Rgb(77, 150, 255));
  popup.soloButton =
      &SymbolButton(f, "SoloButton", kCentre, {x0 + pitch, 0}, b, art::Symbol::Solo, art::Rgb(72, 200, 130));
  popup.stopButton =
      &SymbolButton(f, "StopButton", kCentre, {x0 + 2 * pitch, 0}, b, art::Symbol::Stop, art::Rgb(240, 70, 90));
  // A bright ring and a dot over a button whose setting is on.
  const Vec2 ringSize = TouchSize(f, b) + Vec2{22, 22};
  auto lit = [ringSize](engine::Button& button, const char* name) {
    GameObject& g = button.gameObject();
    RectTransform& ring = Place(g, name, kCentre, {0, -3}, ringSize);
    AddImage(ring.gameObject(), art::Ring(art::Rgb(255, 236, 90), 10), Color::White(), false);
    RectTransform& dot = Place(ring.gameObject(), "Dot", kTopRight, {-12, -12}, {30, 30});
    AddImage(dot.gameObject(), art::Knob(art::Rgb(255, 236, 90)), Color::White(), false);
    ring.gameObject().SetActive(false);
    return &ring.gameObject();
  };
  popup.muteLit = lit(*popup.muteButton, "MuteLit");
  popup.soloLit = lit(*popup.soloButton, "SoloLit");
  popup.closeButton = touch ? &SymbolButton(f, "CloseButton", kCentre, {x0 + 3 * pitch, 0}, b, art::Symbol::Close,
                                            art::Rgb(120, 110, 150))
                            : &SymbolButton(f, "CloseButton", kTopRight, {-4, -4}, {58, 58}, art::Symbol::Close,
                                            art::Rgb(120, 110, 150));
  popup.frame = &frame;
  popup.content = &content.gameObject();
  return popup;
}

}  // namespace

engine::PrefabRef MakeIdleGuyPrefab(int slot) {
  return engine::MakePrefab("IdleGuy", [slot](GameObject& root) {
    RootRect(root, {layout::kCharacterWidth, layout::kCharacterHeight});
    // The state machine first: the character takes it on creation.
    root.AddComponent<engine::Animator>();
    engine::Image& image = AddImage(root, art::Character(slot), Color::White(), true);
    auto& guy = root.AddComponent<IdleGuy>();
    guy.image = &image;
    guy.state = IdleGuy::IDLE;
    guy.isShown = true;
  });
}

engine::PrefabRef MakeBeatboxerPrefab(const stages::StageDescription& description, int stage, int id,
                                      const StageAssets& assets) {
  const stages::Sound& sound = description.sounds.at(static_cast<size_t>(id - 1));
  const sounds::StageMusic music = sounds::MusicOf(description, stage);
  return engine::MakePrefab("Beatboxer " + std::to_string(id), [stage, id, sound, music, assets](GameObject& root) {
    RootRect(root, {layout::kPerformerWidth, layout::kPerformerHeight});
    auto& animator = root.AddComponent<engine::Animator>();
    animator.BindClip("loop1", engine::Animator::Bounce(0.09f, 0.4f));
    animator.BindClip("loop2", engine::Animator::Bounce(0.09f, 0.4f));
    animator.BindClip("idle", engine::Animator::Pop(1.08f, 0.2f));

    const bool dark = sound.dark;
    const int variant = (id * 3 + stage) % 7;
    RectTransform& normal = Fill(root, "Normal");
    AddImage(normal.gameObject(),
             dark ? art::DarkPerformer(false) : art::Performer(sound.kind, variant, false), Color::White(),
             true);
    RectTransform& muted = Fill(root, "Muted");
    AddImage(muted.gameObject(), dark ? art::DarkPerformer(true) : art::Performer(sound.kind, variant, true),
             Color::White(), true);

    // Each loop is played once per clock loop; the clock restarts it.
    auto& s1 = root.AddComponent<engine::AudioSource>();
    auto& s2 = root.AddComponent<engine::AudioSource>();
    for (engine::AudioSource* s : {&s1, &s2}) {
      s->loop = false;
      s->playOnAwake = false;
      s->outputAudioMixerGroup = assets.performerGroup;
    }

    auto& b = root.AddComponent<Beatboxer>();
    b.active = false;
    b.canPopupControl = false;  // set on creation: both pictures are there
    b.normalImageGO = &normal.gameObject();
    b.mutedImageGO = &muted.gameObject();
    b.audioSource_1 = &s1;
    b.audioSource_2 = &s2;
    b.animator = &animator;
    b.tempo = music.tempo;
    b.beatsPerLoop = music.beatsPerLoop;
    // The stage's sounds are ready by the time a performer can be made (the program waits
    // for them when the stage is copied).
    sounds::SoundLoops loops = assets.bank ? assets.bank->Loops(stage, id) : sounds::SoundLoops{};
    if (!loops.loop_1 || !loops.loop_2)
      engine::LogError("Beatboxer " + std::to_string(id) + " of stage " + std::to_string(stage) +
                       " has no sound yet");
    b.loop_1 = loops.loop_1;
    b.loop_2 = loops.loop_2;

    auto& groove = root.AddComponent<Groove>();
    groove.normalPicture = &normal;
    groove.mutedPicture = &muted;
  });
}

engine::PrefabRef MakeStagePrefab(const stages::StageDescription& description, int stage,
                                  const StageAssets& assets, int horrorStage) {
  // Character and performer templates are made once per stage template and shared by
  // every copy of it.
  std::vector<engine::PrefabRef> guys;
  for (int i = 0; i < 7; ++i) guys.push_back(MakeIdleGuyPrefab((i + stage * 2) % 7));
  std::vector<engine::PrefabRef> performers;
  for (int id = 1; id <= sounds::kSoundsPerStage; ++id)
    performers.push_back(MakeBeatboxerPrefab(description, stage, id, assets));

  std::shared_ptr<SoundBank> bank = assets.bank;
  const sounds::StageMusic music = sounds::MusicOf(description, stage);
  return engine::MakePrefab("Stage" + std::to_string(stage), [description, stage, horrorStage, music, guys, performers, bank](GameObject& root) {
    // A stage copied is the stage in play: its sounds are made first, and the program waits
    // for them before the stage's first frame.
    if (bank) bank->Use(stage);
    auto& rootRect = root.AddComponent<RectTransform>();
    rootRect.Stretch();

    RectTransform& bg = Fill(root, "Background");
    engine::Image& bgImage = AddImage(bg.gameObject(), art::Background(description.look, 0));

    TextStyle title;
    title.size = 58;
    title.bold = true;
    title.wrap = false;
    Label(root, "StageTitle", kTop, {0, -134}, {900, 70}, music.stageName, title);
    TextStyle sub;
    sub.size = 30;
    sub.color = {1, 1, 1, 0.85f};
    sub.wrap = false;
    sub.translate = false;
    engine::Text& tempo = Label(root, "StageTempo", kTop, {0, -186}, {900, 40}, "", sub);
    engine::LocalizedText::Bind(tempo, Msg("{0} BPM  -  {1}"),
                                {engine::ToText(static_cast<int>(music.tempo + 0.5f)), music.key});

    RectTransform& guysContainer =
        Place(root, "GuysContainer", kBottom, {0, layout::kGuysContainerCentreY}, {1920, 200});
    // The row and the tray are laid out for 1920 units; a narrower screen shrinks them.
    guysContainer.gameObject().AddComponent<engine::ScaleToFit>();

    std::vector<LoopIcon*> icons = MakeTray(root, description);

    // The corner controls keep clear of notches; the background runs under them.
    RectTransform& safe = Fill(root, "SafeArea");
    safe.gameObject().AddComponent<engine::SafeArea>();
    GameObject& corners = safe.gameObject();
    engine::Button& exit = SymbolButton(corners, "ExitButton", kTopLeft, {105, -105}, {140, 140},
                                        art::Symbol::Exit, art::Rgb(255, 170, 60));
    StopAllLoopButton& stopAll = MakeStopAll(corners);
    // Save my mix, under the stop-all button.
    engine::Button& save = SymbolButton(corners, "SaveMixButton", kTopRight, {-125, -320}, {130, 130},
                                        art::Symbol::Save, art::Rgb(72, 200, 130));
    root.AddComponent<MixSaver>().saveButton = &save;
    const Vec2 shareAt{-125, -480};
    // Share: the band's mix code (and in the browser its link).
    engine::Button& share = SymbolButton(corners, "ShareMixButton", kTopRight, shareAt, {130, 130}, art::Symbol::Share,
                                         art::Rgb(255, 120, 190));
    // Record a take: a red button under the others; a red dot and the time while it runs.
    const Vec2 recordAt{shareAt.x, shareAt.y - 160};
    engine::Button& record = SymbolButton(corners, "RecordButton", kTopRight, recordAt, {130, 130}, art::Symbol::Record,
                                          art::Rgb(230, 40, 60));
    auto& takeControls = root.AddComponent<TakeControls>();
    takeControls.recordButton = &record;
    RectTransform& indicator = Place(corners, "TakeIndicator", kTopLeft, {420, -105}, {420, 80});
    AddPlate(indicator.gameObject(), {0, 0, 0, 0.45f}, 40);
    RectTransform& dot = Place(indicator.gameObject(), "TakeDot", engine::Vec2{0, 0.5f}, {45, 0}, {44, 44});
    AddPlate(dot.gameObject(), {0.95f, 0.12f, 0.18f, 1}, 22);
    TextStyle rec;
    rec.size = 34;
    rec.bold = true;
    rec.wrap = false;
    rec.alignment = engine::TextAnchor::MiddleLeft;
    rec.translate = false;  // "REC" and the elapsed time, the same in every language
    takeControls.timeText = &Label(indicator.gameObject(), "TakeTime", engine::Vec2{0, 0.5f}, {240, 0}, {320, 60}, "REC", rec);
    takeControls.indicator = &indicator.gameObject();
    indicator.gameObject().SetActive(false);
    share.onClick.AddListener([] {
      GameManager* gm = GameManager::Instance();
      if (MixCodePlayer* codes = gm ? gm->GetComponent<MixCodePlayer>() : nullptr) codes->ShareCurrent();
    });
    LoopControlPopup& popup = MakePopup(root);

    auto& conductor = root.AddComponent<Conductor>();
    conductor.debug = false;
    auto& s = root.AddComponent<Stage>();
    s.stageName = music.stageName;
    s.exitButton = &exit;
    s.stopAllLoopButton = &stopAll;
    s.loopControlPopup = &popup;
    s.tempo = music.tempo;
    s.beatsPerLoop = music.beatsPerLoop;
    s.idleGuyPrefabs = guys;
    s.guysContainer = &guysContainer;
    s.totalGuys = 7;
    s.spaceBetweenGuys = 220;
    s.beatboxerPrefabs = performers;
    s.bgImage = &bgImage;
    s.bgSprites = {art::Background(description.look, 0), art::Background(description.look, 1)};
    // The dark performer belongs to the icon of its sound, on the stage that has one.
    const int dark = description.DarkSoundId();
    s.horrorLoopIcon = dark > 0 ? icons[static_cast<size_t>(dark - 1)] : nullptr;
    s.horrorBeatboxerID = dark;
    s.horrorStage = horrorStage;

    root.AddComponent<ButtonSounds>();
    auto& inUse = root.AddComponent<StageSoundsInUse>();
    inUse.bank = bank;
    inUse.stage = stage;
  });
}

}  // namespace content
