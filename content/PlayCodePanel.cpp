#include "content/PlayCodePanel.h"

#include "engine/core/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/KeyboardNavigation.h"
#include "game/flow/GameManager.h"
#include "game/flow/MixCodePlayer.h"

namespace content {

void PlayCodePanel::Start() {
  if (engine::Button* b = openButton.get()) b->onClick.AddListener([this] { Show(nullptr); });
  if (engine::Button* b = playButton.get()) b->onClick.AddListener(this, &PlayCodePanel::Submit);
  Refresh();
}

void PlayCodePanel::Show(std::function<void()> onCompleted) {
  typed_.clear();
  Refresh();
  GenericPanel::Show(std::move(onCompleted));
  // Return after typing plays the code: the keyboard's focus goes to Play.
  if (engine::KeyboardNavigation* keys = engine::KeyboardNavigation::Current(); keys && playButton)
    keys->Focus(&playButton->gameObject());
}

void PlayCodePanel::Update() {
  if (!isShown()) return;
  bool changed = false;
  // Printable characters only; anything else in a paste (new lines, tabs) reads as a blank.
  for (char c : engine::Input::typedText()) {
    if (typed_.size() >= kMaxTyped) break;
    const auto u = static_cast<unsigned char>(c);
    typed_ += u >= 0x20 && u < 0x7f ? c : ' ';
    changed = true;
  }
  if (engine::Input::GetKeyDown("Backspace") && !typed_.empty()) {
    typed_.pop_back();
    changed = true;
  }
  if (changed) Refresh();
  // Without keyboard navigation (which taps the focused Play) Return is the field's own.
  if (!engine::KeyboardNavigation::Current() && engine::Input::GetKeyDown("Return") && !typed_.empty()) Submit();
}

void PlayCodePanel::Refresh() {
  if (engine::Text* t = fieldText.get()) t->text = typed_.empty() ? std::string("type or paste a code") : typed_ + "_";
}

void PlayCodePanel::Submit() {
  GameManager* gm = GameManager::Instance();
  MixCodePlayer* codes = gm ? gm->GetComponent<MixCodePlayer>() : nullptr;
  if (codes && codes->Play(typed_)) Hide(nullptr);
}

}  // namespace content
