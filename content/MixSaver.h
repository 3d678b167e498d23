#pragma once
#include <ctime>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Button;
}
class Stage;

namespace content {

// Save my mix: the band on the stage, as it sounds now (its sounds, mutes and solo), rendered
// offline for two full loops of the stage's clock into a WAV file in the player's music
// folder. The offline mix has a mix stage of its own, so play is not disturbed and the file
// is the same whatever the frame rate. The button (or the S key) starts it; a notice says where
// the file went.
class MixSaver : public engine::Component {
 public:
  engine::Ref<engine::Button> saveButton;

  // The path written, or empty (a notice says why).
  std::string Save();
  // What the notice shows of a saved file: the path from the music folder's name on.
  static std::string ShownPath(const std::string& path);
  static constexpr const char* kNothingYetText = "Nothing to save yet: drop a sound on a friend first";
  static constexpr const char* kAllMutedText = "Every performer is muted: unmute one to save the mix";

  // $XDG_MUSIC_DIR, else the music folder of the user's folder settings, else ~/Music; with
  // "Glimbo" inside.
  static std::string Folder();
  // "<stage> <date> <time>.wav", with " (2)" and so on when the name is taken.
  static std::string FileName(const std::string& folder, const std::string& stageName, std::time_t when);

 protected:
  void Start() override;
  void Update() override;

 private:
  void HandleSaveButton();
};

}  // namespace content
