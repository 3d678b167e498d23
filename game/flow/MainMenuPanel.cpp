/*
 * Connects the menu's buttons to the rest of the game. A stage button asks the game manager for
 * its stage and then hides the menu; the info button opens the information panel without hiding
 * it; share builds an Android send intent through the bridge and starts it. Listeners are added
 * once on start, and a button the scene left out is skipped.
 */
#include "game/flow/MainMenuPanel.h"

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/platform/AndroidBridge.h"
#include "engine/platform/Application.h"
#include "engine/platform/StoreSettings.h"
#include "engine/ui/Button.h"
#include "game/flow/GameManager.h"
#include "game/foundation/InformationPanel.h"

void MainMenuPanel::Awake() {
  GenericPanel::Awake();
  // Fetched on creation rather than on start, because the game manager's own start calls Show,
  // which uses it and may run before this menu's start.
  animator = GetComponent<engine::Animator>();
}

void MainMenuPanel::Start() {
  // Bound to this menu, so a click never reaches a destroyed one.
  if (engine::Button* b = stage1Button.get())
    b->onClick.AddListener(this, &MainMenuPanel::HandleStage1Button);
  if (engine::Button* b = stage2Button.get())
    b->onClick.AddListener(this, &MainMenuPanel::HandleStage2Button);
  if (engine::Button* b = stage3Button.get())
    b->onClick.AddListener(this, &MainMenuPanel::HandleStage3Button);
  if (engine::Button* b = stage4Button.get())
    b->onClick.AddListener(this, &MainMenuPanel::HandleStage4Button);
  for (size_t i = 0; i < moreStageButtons.size(); ++i) {
    engine::Button* b = moreStageButtons[i].get();
    if (!b) continue;
    // The listed buttons carry on after the four fixed ones: entry 0 starts stage 5, entry 1 stage
    // 6. The number is copied into the listener, so each button keeps its own.
    const int stage = 5 + static_cast<int>(i);
    // Held by handle: a click never reaches a destroyed menu.
    b->onClick.AddListener([self = engine::Ref<MainMenuPanel>(this), stage] {
      if (MainMenuPanel* menu = self.get()) menu->StartStageAndHide(stage);
    });
  }
  if (engine::Button* b = shareButton.get()) b->onClick.AddListener(this, &MainMenuPanel::ShareGame);
  if (engine::Button* b = infoButton.get()) b->onClick.AddListener(this, &MainMenuPanel::HandleInfoButton);
  // The quit listener captures nothing of the menu, so it needs no handle to it.
  if (engine::Button* b = quitButton.get()) b->onClick.AddListener([] { engine::Application::Quit(); });
}

void MainMenuPanel::StartStageAndHide(int stage) {
  // Without a game manager no stage is made, but the menu still hides.
  if (GameManager* gm = GameManager::Instance()) gm->StartNewStage(stage);
  Hide(nullptr);
}

void MainMenuPanel::HandleStage1Button() { StartStageAndHide(1); }
void MainMenuPanel::HandleStage2Button() { StartStageAndHide(2); }
void MainMenuPanel::HandleStage3Button() { StartStageAndHide(3); }
void MainMenuPanel::HandleStage4Button() { StartStageAndHide(4); }

void MainMenuPanel::HandleInfoButton() {
  GameManager* gm = GameManager::Instance();
  if (InformationPanel* info = gm ? gm->informationPanel.get() : nullptr) info->Show(nullptr);
}

void MainMenuPanel::Show(std::function<void()> onCompleted) {
  GenericPanel::Show(std::move(onCompleted));
  if (engine::Animator* a = animator.get()) a->SetTrigger("show");
}

void MainMenuPanel::ShareGame() {
  ShareOnAndroid(kShareMessage, engine::StoreSettings::current().shareAddress);
}

void MainMenuPanel::ShareOnAndroid(const std::string& message, const std::string& url) {
  // No address, no empty line after the message.
  const std::string text = url.empty() ? message : message + "\n" + url;
  // A bridge failure is logged by the bridge, and every later bridge call of this frame
  // does nothing: the share ends at the failing step.
  engine::AndroidJavaClass intentClass("android.content.Intent");
  engine::AndroidJavaObject intentObject("android.content.Intent");
  // The action says that something is to be sent and the type below that it is plain text; Android
  // uses both to find the apps that can take it.
  intentObject.Call<engine::AndroidJavaObject>("setAction",
                                               intentClass.GetStatic<std::string>("ACTION_SEND"));
  intentObject.Call<engine::AndroidJavaObject>("setType", "text/plain");
  intentObject.Call<engine::AndroidJavaObject>("putExtra", intentClass.GetStatic<std::string>("EXTRA_TEXT"),
                                               text);
  engine::AndroidJavaClass playerClass(engine::AndroidBridge::kPlayerClass);
  // startActivity is a method of an activity, so the current one is taken from the player class's
  // static field.
  engine::AndroidJavaObject currentActivity =
      playerClass.GetStatic<engine::AndroidJavaObject>("currentActivity");
  currentActivity.Call("startActivity", intentObject);
}

void MainMenuPanel::ShareOniOS(const std::string&, const std::string&) {
  engine::Log("iOS sharing not implemented. Use a plugin for this functionality.");
}
