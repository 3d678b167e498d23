#pragma once
// Small templates and scene pieces for tests of the mixing stage. Reusable by any test
// program that links game_stage: builders of performer, character and stage templates,
// a clock with its stop-all button, an icon and the popup (driven with tests/scene/Drive.h).
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/stage/Beatboxer.h"
#include "game/stage/Conductor.h"
#include "game/stage/IdleGuy.h"
#include "game/stage/LoopControlPopup.h"
#include "game/stage/LoopIcon.h"
#include "game/stage/Stage.h"
#include "game/stage/StopAllLoopButton.h"
#include "tests/scene/WorldFixture.h"

namespace stagefx {

// A short sine clip; the silent backend only needs its length.
inline engine::AudioClipRef MakeClip(const std::string& name, float seconds = 0.5f, float hz = 220) {
  auto clip = std::make_shared<engine::AudioClip>();
  clip->name = name;
  clip->channels = 1;
  clip->frequency = 8000;
  const int n = static_cast<int>(seconds * static_cast<float>(clip->frequency));
  clip->samples.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    clip->samples[static_cast<size_t>(i)] =
        engine::AudioClip::ToSample(0.2f * std::sin(6.2831853f * hz * static_cast<float>(i) / 8000.f));
  return clip;
}

// A UI object under `parent` with a rectangle of `size` at anchored position `pos`.
inline engine::RectTransform& AddRect(engine::GameObject& g, engine::Vec2 size, engine::Vec2 pos = {}) {
  auto& rt = g.AddComponent<engine::RectTransform>();
  rt.sizeDelta = size;
  rt.setAnchoredPosition(pos);
  return rt;
}

inline engine::Image& AddImage(engine::GameObject& g, engine::Color color = engine::Color::White()) {
  auto& img = g.AddComponent<engine::Image>();
  img.color = color;
  return img;
}

// ---------------------------------------------------------------- performer template

struct PerformerOptions {
  std::string name = "Beatboxer";
  bool firstSource = true;
  bool secondSource = true;
  bool normalPicture = true;
  bool mutedPicture = true;
  bool canPopupControl = false;  // the template's own value
  bool loopingSources = true;
  // As the product's: a loop clip lasts one loop of the stage. 0: the loop of the stage the
  // template is made for (2 s for a template made on its own, the default stage's).
  float clipSeconds = 0;
};

constexpr float kDefaultLoopSeconds = 60.f / 120 * 4;  // the default stage: 120 bpm, 4 beats

// Root: rectangle 160 x 300, a transparent hit area, animator, two audio sources, then the
// performer; children "Normal" and "Muted" pictures.
inline engine::PrefabRef MakeBeatboxerPrefab(PerformerOptions o = {}) {
  return engine::MakePrefab(o.name, [o](engine::GameObject& root) {
    AddRect(root, {160, 300});
    AddImage(root, engine::Color{1, 1, 1, 0});
    root.AddComponent<engine::Animator>();
    engine::AudioSource* s1 = o.firstSource ? &root.AddComponent<engine::AudioSource>() : nullptr;
    engine::AudioSource* s2 = o.secondSource ? &root.AddComponent<engine::AudioSource>() : nullptr;
    for (engine::AudioSource* s : {s1, s2})
      if (s) s->loop = o.loopingSources;
    auto& b = root.AddComponent<Beatboxer>();
    b.audioSource_1 = s1;
    b.audioSource_2 = s2;
    const float seconds = o.clipSeconds > 0 ? o.clipSeconds : kDefaultLoopSeconds;
    b.loop_1 = MakeClip(o.name + " loop 1", seconds, 220);
    b.loop_2 = MakeClip(o.name + " loop 2", seconds, 330);
    b.canPopupControl = o.canPopupControl;
    if (o.normalPicture) {
      auto& g = root.CreateChild("Normal");
      AddRect(g, {160, 300});
      AddImage(g, engine::Color{0.2f, 0.8f, 0.3f, 1});
      b.normalImageGO = &g;
    }
    if (o.mutedPicture) {
      auto& g = root.CreateChild("Muted");
      AddRect(g, {160, 300});
      AddImage(g, engine::Color{0.4f, 0.4f, 0.4f, 1});
      b.mutedImageGO = &g;
    }
  });
}

// ---------------------------------------------------------------- character template

struct IdleGuyOptions {
  std::string name = "IdleGuyTemplate";
  bool isShown = true;
  bool image = true;
  IdleGuy::State state = IdleGuy::IDLE;
  engine::Color color{0.9f, 0.7f, 0.5f, 1};
};

inline engine::PrefabRef MakeIdleGuyPrefab(IdleGuyOptions o = {}) {
  return engine::MakePrefab(o.name, [o](engine::GameObject& root) {
    AddRect(root, {160, 300});
    engine::Image* img = o.image ? &AddImage(root, o.color) : nullptr;
    root.AddComponent<engine::Animator>();
    auto& guy = root.AddComponent<IdleGuy>();
    guy.image = img;
    guy.isShown = o.isShown;
    guy.state = o.state;
  });
}

// ---------------------------------------------------------------- clock, button, icon, popup

struct ClockParts {
  StopAllLoopButton* button = nullptr;
  engine::Image* indicator = nullptr;
  engine::Image* block = nullptr;
  engine::Button* uiButton = nullptr;
};

// "StopAllLoopButton" with a filled "BeatIndicator" and a "Block" image, under `parent`.
inline ClockParts AddStopAllLoopButton(engine::GameObject& parent, engine::Vec2 pos = {800, 440}) {
  ClockParts p;
  auto& g = parent.CreateChild("StopAllLoopButton");
  AddRect(g, {120, 120}, pos);
  AddImage(g);
  p.uiButton = &g.AddComponent<engine::Button>();
  auto& ind = g.CreateChild("BeatIndicator");
  AddRect(ind, {120, 120});
  p.indicator = &AddImage(ind, engine::Color{0.2f, 0.6f, 1, 1});
  p.indicator->type = engine::Image::Type::Filled;
  p.indicator->raycastTarget = false;
  auto& block = g.CreateChild("Block");
  AddRect(block, {120, 120});
  p.block = &AddImage(block, engine::Color{0, 0, 0, 0.6f});
  p.button = &g.AddComponent<StopAllLoopButton>();
  p.button->beatIndicator = p.indicator;
  p.button->blockImage = p.block;
  return p;
}

inline LoopIcon& AddLoopIcon(engine::GameObject& tray, int id, engine::Vec2 pos) {
  auto& g = tray.CreateChild("Icon " + std::to_string(id));
  AddRect(g, {100, 100}, pos);
  auto& img = AddImage(g, engine::Color{1, 0.9f, 0.2f, 1});
  auto& icon = g.AddComponent<LoopIcon>();
  icon.ID = id;
  icon.icon = &img;
  icon.enableColor = engine::Color{1, 0.9f, 0.2f, 1};
  icon.disableColor = engine::Color{0.3f, 0.3f, 0.3f, 1};
  return icon;
}

struct PopupOptions {
  bool frame = true;
  bool mute = true;
  bool solo = true;
  bool stop = true;
  bool close = true;
};

// Builds the popup onto `g`: "Content/Frame/{Mute,Solo,Stop}" and "Content/Close". Inside a
// template builder only: the panel reads its content on creation.
inline LoopControlPopup& BuildLoopControlPopup(engine::GameObject& g, PopupOptions o = {}) {
  AddRect(g, {1920, 1080});
  auto& content = g.CreateChild("Content");
  AddRect(content, {1920, 1080});
  auto& popup = g.AddComponent<LoopControlPopup>();
  popup.content = &content;
  if (o.close) {
    auto& c = content.CreateChild("Close");
    AddRect(c, {80, 80}, {880, 460});
    AddImage(c);
    popup.closeButton = &c.AddComponent<engine::Button>();
  }
  engine::GameObject* frameObject = &content;
  if (o.frame) {
    auto& f = content.CreateChild("Frame");
    popup.frame = &AddRect(f, {360, 120}, {0, -100});
    frameObject = &f;
  }
  auto addButton = [&](const char* name, float x) -> engine::Button* {
    auto& b = frameObject->CreateChild(name);
    AddRect(b, {100, 100}, {x, 0});
    AddImage(b);
    return &b.AddComponent<engine::Button>();
  };
  if (o.mute) popup.muteButton = addButton("Mute", -120);
  if (o.solo) popup.soloButton = addButton("Solo", 0);
  if (o.stop) popup.stopButton = addButton("Stop", 120);
  return popup;
}

// A popup copied from a one-off template under `parent` (named "LoopControlPopup(Clone)").
inline LoopControlPopup& AddLoopControlPopup(engine::GameObject& parent, PopupOptions o = {}) {
  auto prefab =
      engine::MakePrefab("LoopControlPopup", [o](engine::GameObject& g) { BuildLoopControlPopup(g, o); });
  return *parent.world().Instantiate<LoopControlPopup>(prefab, &parent);
}

// ---------------------------------------------------------------- stage template

struct StageOptions {
  std::string name = "Stage 1";
  float tempo = 120;  // with 4 beats: 2-second loops
  float beatsPerLoop = 4;
  int totalGuys = 7;
  int guyTemplates = 7;
  float spaceBetweenGuys = 220;
  int performerTemplates = 4;  // sound IDs 1..n
  // Fills the performer templates up to 20, entry 20 being the dark performer.
  bool darkPerformer = false;
  std::vector<int> iconIds = {1, 2, 3, 4};
  bool horrorSwitchIcon = false;  // an icon with ID 999 in the tray
  int horrorLoopIconId = 0;       // > 0: an icon with this ID becomes horrorLoopIcon
  bool stopAllButton = true;
  bool popup = true;
  bool exitButton = true;
  bool background = true;
  IdleGuyOptions guy;
  PerformerOptions performer;
};

// Layout, on a 1920 x 1080 canvas: "Background"; "GuysContainer", a strip whose centre is
// the bottom edge of the screen (so the row aims at heights 500..549 above it); "Tray" of
// icons 150 units apart at height 120; "StopAllLoopButton"; "ExitButton"; "LoopControlPopup".
inline engine::PrefabRef MakeStagePrefab(StageOptions o = {}) {
  std::vector<engine::PrefabRef> guys;
  for (int i = 0; i < o.guyTemplates; ++i) {
    IdleGuyOptions g = o.guy;
    g.name = "IdleGuyTemplate " + std::to_string(i + 1);
    guys.push_back(MakeIdleGuyPrefab(g));
  }
  std::vector<engine::PrefabRef> performers;
  const int count = o.darkPerformer ? 20 : o.performerTemplates;
  for (int i = 0; i < count; ++i) {
    PerformerOptions p = o.performer;
    if (p.clipSeconds <= 0) p.clipSeconds = 60.f / o.tempo * o.beatsPerLoop;
    p.name = (o.darkPerformer && i == 19) ? "DarkBeatboxer" : "Beatboxer " + std::to_string(i + 1);
    performers.push_back(MakeBeatboxerPrefab(p));
  }
  return engine::MakePrefab(o.name, [o, guys, performers](engine::GameObject& root) {
    auto& rootRect = root.AddComponent<engine::RectTransform>();
    rootRect.Stretch();
    auto& stage = root.AddComponent<Stage>();
    root.AddComponent<Conductor>();
    stage.stageName = o.name;
    stage.tempo = o.tempo;
    stage.beatsPerLoop = o.beatsPerLoop;
    stage.totalGuys = o.totalGuys;
    stage.spaceBetweenGuys = o.spaceBetweenGuys;
    stage.idleGuyPrefabs = guys;
    stage.beatboxerPrefabs = performers;
    if (o.background) {
      auto& bg = root.CreateChild("Background");
      AddRect(bg, {1920, 1080});
      auto& img = AddImage(bg, engine::Color{0.1f, 0.1f, 0.2f, 1});
      img.raycastTarget = false;
      stage.bgImage = &img;
      stage.bgSprites = {engine::MakeSprite("bg A", nullptr), engine::MakeSprite("bg B", nullptr)};
    }
    auto& container = root.CreateChild("GuysContainer");
    stage.guysContainer = &AddRect(container, {1920, 0}, {0, -540});
    auto& tray = root.CreateChild("Tray");
    AddRect(tray, {1920, 200}, {0, -420});
    std::vector<int> ids = o.iconIds;
    if (o.horrorSwitchIcon) ids.push_back(LoopIcon::kHorrorID);
    if (o.horrorLoopIconId > 0) ids.push_back(o.horrorLoopIconId);
    for (size_t k = 0; k < ids.size(); ++k) {
      LoopIcon& icon = AddLoopIcon(tray, ids[k], {-600.f + 150.f * static_cast<float>(k), 0});
      if (o.horrorLoopIconId > 0 && ids[k] == o.horrorLoopIconId) stage.horrorLoopIcon = &icon;
    }
    if (o.stopAllButton) stage.stopAllLoopButton = AddStopAllLoopButton(root).button;
    if (o.exitButton) {
      auto& exit = root.CreateChild("ExitButton");
      AddRect(exit, {120, 120}, {-860, 460});
      AddImage(exit);
      stage.exitButton = &exit.AddComponent<engine::Button>();
    }
    if (o.popup) stage.loopControlPopup = &BuildLoopControlPopup(root.CreateChild("LoopControlPopup"));
  });
}

}  // namespace stagefx
