/*
 * Moves a hand from the first free sound icon to the first idle character, over and over, until
 * some character has been given a sound. An update first looks for reasons to hide, then for the
 * two ends of the trip, and moves the hand last. The stored preference ends the hint across runs,
 * and the flag in memory spares further lookups in this one.
 */
#include "content/FirstDropHint.h"

#include "engine/anim/Tween.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefs.h"
#include "engine/core/World.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/stage/IdleGuy.h"
#include "game/stage/LoopIcon.h"
#include "game/stage/Stage.h"

namespace content {

namespace {
engine::Vec2 CentreOf(const engine::GameObject& g) {
  const auto* rt = g.GetComponent<engine::RectTransform>();
  return rt ? rt->GetWorldRect().Center() : g.transform().position().xy();
}

// The first icon still free to drag, and the first character standing in the row.
const LoopIcon* FirstFreeIcon(engine::GameObject& stage) {
  const engine::GameObject* tray = stage.Find("Tray");
  if (!tray) return nullptr;
  for (const auto& child : tray->children())
    if (const auto* icon = child->GetComponent<LoopIcon>();
        icon && icon->enable && icon->ID != LoopIcon::kHorrorID && child->activeInHierarchy())
      return icon;
  return nullptr;
}
}  // namespace

// Clearing showing_ makes the next appearance start a new trip from the icon.
void FirstDropHint::Hide() {
  showing_ = false;
  if (engine::GameObject* h = hand.get(); h && h->activeSelf()) h->SetActive(false);
}

void FirstDropHint::Update() {
  if (done_) return;
  if (engine::Preferences::GetInt(kDoneKey, 0) != 0) {
    done_ = true;
    return Hide();
  }
  Stage* stage = Stage::Instance.get();
  if (!stage || !stage->gameObject().activeInHierarchy()) return Hide();
  if (!stage->CurrentBeatboxers().empty()) {
    // The first drop: never again.
    engine::Preferences::SetInt(kDoneKey, 1);
    // Saved at once, so the hint stays away even if the program ends abruptly later.
    engine::Preferences::Save();
    done_ = true;
    return Hide();
  }
  const LoopIcon* icon = FirstFreeIcon(stage->gameObject());
  const IdleGuy* guy = nullptr;
  for (const auto& ref : stage->IdleGuyList())
    if (const IdleGuy* g = ref.get(); g && g->state == IdleGuy::IDLE && g->gameObject().activeInHierarchy()) {
      guy = g;
      break;
    }
  // Out of the way while the player is busy: a drag, or a row still rising.
  if (!icon || !guy || engine::EventSystem::pointer().dragging) return Hide();
  engine::GameObject* h = hand.get();
  if (!h) return;
  // Runs on the first frame of an appearance: the clock restarts and the ghost takes the icon's
  // picture.
  if (!showing_) {
    t_ = 0;
    if (engine::Image* gh = ghost.get(); gh && icon->icon.get()) gh->sprite = icon->icon.get()->sprite;
  }
  showing_ = true;
  t_ += static_cast<float>(gameObject().world().deltaTime());
  const float cycle = kTripSeconds + kRestSeconds;
  while (t_ >= cycle) t_ -= cycle;
  // A cycle is 2.2 s. At 0.8 s the trip is half done and k is 0.5; from 1.6 s on k stays 1, so the
  // hand rests on the character.
  const float k = engine::Tween::Evaluate(engine::Ease::InOutQuad, t_ < kTripSeconds ? t_ / kTripSeconds : 1.f);
  const engine::Vec2 from = CentreOf(icon->gameObject()), to = CentreOf(guy->gameObject());
  h->transform().setPosition({from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k, 0});
  if (!h->activeSelf()) h->SetActive(true);
}

}  // namespace content
