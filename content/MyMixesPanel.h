#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "content/MixShelf.h"
#include "content/MusicPause.h"
#include "engine/core/Ref.h"
#include "game/foundation/GenericPanel.h"

namespace engine {
class AudioSource;
class Button;
class GameObject;
class Text;
}  // namespace engine

namespace content {

// "My mixes" on the menu: the newest saved mixes with their stage, length and code; each can
// be played (and stopped), renamed (a taken name is refused) and deleted after a second
// press; the folder opens in the system's file viewer, or (in the browser) each file is
// downloaded or shared as a file. The menu music holds while a mix plays.
class MyMixesPanel : public GenericPanel {
 public:
  static constexpr int kRows = 6;
  static constexpr size_t kMaxPlayBytes = 128u << 20;  // a ten-minute take is about 106 MB

  struct Row {
    engine::Ref<engine::GameObject> root;
    engine::Ref<engine::Text> text, details;  // the name; stage, length and code
    engine::Ref<engine::Button> play, rename, remove;
    engine::Ref<engine::Button> download, share;  // where the platform hands files out
    engine::Ref<engine::Text> playLabel;
  };
  std::array<Row, kRows> rows;
  int shownRows = kRows;  // the rows built (fewer in the touch layout)
  engine::Ref<engine::Button> openButton;  // the menu's
  engine::Ref<engine::Button> openFolderButton;
  engine::Ref<engine::Text> statusText;
  engine::Ref<engine::GameObject> confirmBox;  // "Delete ...?"
  engine::Ref<engine::Text> confirmText;
  engine::Ref<engine::Button> confirmDeleteButton, cancelDeleteButton;
  engine::Ref<engine::GameObject> renameBox;
  engine::Ref<engine::Text> renameText;
  engine::Ref<engine::Button> renameOkButton, renameCancelButton;
  engine::Ref<engine::AudioSource> player;
  engine::Ref<MusicPause> musicPause;
  std::string folder;  // empty: the music folder the game saves in

  void Show(std::function<void()> onCompleted = nullptr) override;
  void Hide(std::function<void()> onCompleted = nullptr) override;
  const std::vector<MixShelf::Entry>& entries() const { return entries_; }

 protected:
  void Start() override;
  void Update() override;

 private:
  MixShelf Shelf() const;
  void Refresh();
  void TogglePlay(int row);
  void Offer(int row, bool share);
  void StopPlaying();
  void ShowPlayLabels();
  void AskDelete(int row);
  void ConfirmDelete();
  void StartRename(int row);
  void ConfirmRename();
  void CloseBoxes();
  void Status(const std::string& text);

  std::vector<MixShelf::Entry> entries_;
  std::string playing_;   // the file playing, or empty
  std::string selected_;  // the file a delete or rename is asked for
  std::string typed_;
};

// "Sunny Street", or "Session" for stage 0 (English: the log's).
std::string StageLabel(int stage);
// "Sunny Street   0:16   code 7K3Q...": what a row says under the name, in English for the
// log or in the player's language for the row.
std::string MixDetails(const MixTag& tag, bool translated);
// "0:16"
std::string LengthLabel(double seconds);

}  // namespace content
