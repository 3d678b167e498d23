/*
 * Shows the saved mixes in a fixed set of rows and plays, renames, deletes or hands out the one
 * whose button was pressed. Refresh reads the folder into entries_, and row i stands for
 * entries_[i]; the row handlers turn that number into a file name at once, because the next
 * Refresh may reorder the list. Delete and rename take two steps: AskDelete or StartRename stores
 * the name in selected_, and the matching Confirm method acts on it. playing_ names the mix being
 * heard, and Update notices when it has ended and also collects the typed letters of a new name.
 */
#include "content/MyMixesPanel.h"

#include <algorithm>
#include <cmath>

#include <sys/stat.h>

#include "content/MixSaver.h"
#include "content/stages/StageDescription.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Wav.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Translations.h"
#include "engine/platform/Application.h"
#include "engine/platform/FileOffer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/KeyboardNavigation.h"

namespace content {

namespace {

// Only so many rows fit: the others are in the folder the shelf opens, or, in the browser (no
// folder to open), come up as newer ones are deleted.
#ifdef __EMSCRIPTEN__
constexpr const char* kMoreThanShown = engine::Msg("The {0} newest of {1}; delete some to see the others");
#else
constexpr const char* kMoreThanShown = engine::Msg("The {0} newest of {1}; the others are in the folder");
#endif

// Stages count from 1 but the list from 0, so stage 1 reads list[0]. With five stages in the list,
// stage 6 falls through to "Stage 6" instead of reading past the end.
std::string StageName(int stage, bool translated) {
  const auto& list = stages::GameStages();
  if (stage >= 1 && stage <= static_cast<int>(list.size())) {
    const std::string& name = list[static_cast<size_t>(stage - 1)].name;
    return translated ? engine::Tr(name) : name;
  }
  if (stage == 0) return translated ? engine::Tr(engine::Msg("Session")) : "Session";
  // A stage of a newer game.
  const char* other = engine::Msg("Stage {0}");
  return engine::Format(translated ? engine::Tr(other) : std::string(other), stage);
}

}  // namespace

std::string StageLabel(int stage) { return StageName(stage, false); }

// The code part is left out when the tag has none: stage 0 with 705600 frames at 44100 Hz gives
// just "Session   0:16".
std::string MixDetails(const MixTag& tag, bool translated) {
  std::string line = StageName(tag.stage, translated) + "   " + LengthLabel(tag.seconds());
  if (!tag.code.empty()) {
    const char* code = engine::Msg("code {0}");
    line += "   " + engine::Format(translated ? engine::Tr(code) : std::string(code), tag.code);
  }
  return line;
}

// Rounds to whole seconds before splitting, so 59.6 becomes 60 and reads "1:00", never "0:60".
// Negative lengths count as zero, and minutes do not roll over into hours: 3725 seconds read
// "62:05".
std::string LengthLabel(double seconds) {
  const long s = std::lround(std::max(0.0, seconds));
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

// Built anew on every call, so a change of the public folder field takes effect at the next use.
MixShelf MyMixesPanel::Shelf() const { return MixShelf(folder.empty() ? MixSaver::Folder() : folder); }

void MyMixesPanel::Start() {
  if (engine::Button* b = openButton.get()) b->onClick.AddListener([this] { Show(nullptr); });
  // The row handlers capture the index, not a file, so one registration serves whatever mix
  // Refresh later puts in that row.
  for (int i = 0; i < kRows; ++i) {
    Row& r = rows[static_cast<size_t>(i)];
    if (engine::Button* b = r.play.get()) b->onClick.AddListener([this, i] { TogglePlay(i); });
    if (engine::Button* b = r.rename.get()) b->onClick.AddListener([this, i] { StartRename(i); });
    if (engine::Button* b = r.remove.get()) b->onClick.AddListener([this, i] { AskDelete(i); });
    if (engine::Button* b = r.download.get()) b->onClick.AddListener([this, i] { Offer(i, false); });
    if (engine::Button* b = r.share.get()) b->onClick.AddListener([this, i] { Offer(i, true); });
  }
  if (engine::Button* b = confirmDeleteButton.get()) b->onClick.AddListener(this, &MyMixesPanel::ConfirmDelete);
  if (engine::Button* b = cancelDeleteButton.get()) b->onClick.AddListener(this, &MyMixesPanel::CloseBoxes);
  if (engine::Button* b = renameOkButton.get()) b->onClick.AddListener(this, &MyMixesPanel::ConfirmRename);
  if (engine::Button* b = renameCancelButton.get()) b->onClick.AddListener(this, &MyMixesPanel::CloseBoxes);
  if (engine::Button* b = openFolderButton.get())
    b->onClick.AddListener([this] {
      const std::string dir = Shelf().folder();
      std::string ignored;  // the opener says what went wrong
      // Before the first save there may be no such folder yet, so it is made before the viewer is
      // asked to open it.
      engine::MakeFolders(dir, ignored);
      engine::Application::AllowLocalPage(dir);
      engine::Application::OpenURL(engine::Application::LocalPageURL(dir));
    });
}

void MyMixesPanel::Show(std::function<void()> onCompleted) {
  CloseBoxes();
  // Cleared before Refresh, which may write its own message about an empty or overfull shelf; the
  // other way round that message would be lost.
  Status("");
  Refresh();
  GenericPanel::Show(std::move(onCompleted));
}

void MyMixesPanel::Hide(std::function<void()> onCompleted) {
  // Without this the mix would sound on behind the closed panel and the menu music would stay
  // held.
  StopPlaying();
  CloseBoxes();
  GenericPanel::Hide(std::move(onCompleted));
}

// Reads the folder again and refills the rows. With shownRows at 4 and nine mixes, rows 0 to 3 are
// filled, rows 4 and 5 are switched off, and the status says "The 4 newest of 9".
void MyMixesPanel::Refresh() {
  entries_ = Shelf().List();
  engine::Log(engine::Format("MyMixes => {0} on the shelf in {1}", static_cast<int>(entries_.size()), Shelf().folder()));
  // Keeps the count within the rows array and not negative; a negative value would turn into a
  // huge one in the size_t comparison further down.
  const int shown = std::clamp(shownRows, 0, kRows);
  for (int i = 0; i < kRows; ++i) {
    Row& r = rows[static_cast<size_t>(i)];
    const bool used = i < shown && i < static_cast<int>(entries_.size());
    if (engine::GameObject* g = r.root.get()) g->SetActive(used);
    if (!used) continue;
    const MixShelf::Entry& e = entries_[static_cast<size_t>(i)];
    engine::Log("MyMixes => " + e.name() + " | " + MixDetails(e.tag, false));
    if (engine::Text* t = r.text.get()) t->text = e.name();
    if (engine::Text* t = r.details.get()) t->text = MixDetails(e.tag, true);
  }
  ShowPlayLabels();
  if (entries_.empty()) Status(engine::Msg("No saved mixes yet: save one on a stage with the green arrow"));
  else if (entries_.size() > static_cast<size_t>(shown))
    Status(engine::Format(engine::Tr(kMoreThanShown), shown, static_cast<int>(entries_.size())));
}

void MyMixesPanel::Status(const std::string& text) {
  if (engine::Text* t = statusText.get()) t->text = engine::Tr(text);  // a message id, or a text made from one
}

// Kept apart from Refresh so that Update can turn a label back to Play without reading the folder
// again. The loop stops at the shorter of the two lists, as the shelf may hold more mixes than
// there are rows.
void MyMixesPanel::ShowPlayLabels() {
  for (size_t i = 0; i < rows.size() && i < entries_.size(); ++i)
    if (engine::Text* t = rows[i].playLabel.get())
      t->text = engine::Tr(entries_[i].file == playing_ ? engine::Msg("Stop") : engine::Msg("Play"));
}

// May be called when nothing plays: Release does nothing without a hold. It is the one place that
// lets the menu music go again, so playing must end through here. The row labels are left to the
// caller.
void MyMixesPanel::StopPlaying() {
  if (engine::AudioSource* s = player.get()) s->Stop();
  if (!playing_.empty()) engine::Log("MyMixes => stop " + playing_);
  playing_.clear();
  if (MusicPause* m = musicPause.get()) m->Release();
}

void MyMixesPanel::TogglePlay(int row) {
  if (row >= static_cast<int>(entries_.size())) return;
  const std::string file = entries_[static_cast<size_t>(row)].file;
  // Asked before StopPlaying, which empties playing_; afterwards a press on the sounding mix would
  // look like a fresh start and play it again.
  const bool wasPlaying = playing_ == file;
  StopPlaying();
  if (!wasPlaying) {
    const std::string path = engine::JoinPath(Shelf().folder(), file);
    struct stat st {};
    const bool ec = ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode);
    const auto size = static_cast<uint64_t>(st.st_size);
    engine::WavData data;
    engine::AudioSource* source = player.get();
    // The size is tested before ReadWavFile so that an oversized file is never loaded. The bound
    // is 134217728 bytes: for 16-bit stereo at 44100 Hz (176400 bytes a second) about 12 minutes
    // 40 seconds.
    if (ec || size > kMaxPlayBytes) {
      Status("That file is too long to play here");
    } else if (!source || !engine::ReadWavFile(path, data) || data.channels <= 0) {
      Status("That file cannot be played");
    } else {
      source->clip = engine::AudioClip::FromFloats(file, data.channels, data.sampleRate, data.samples);
      // Update takes a source that no longer plays as the end of the mix; a looping one would
      // never get there.
      source->loop = false;
      // When one mix replaces another, StopPlaying has just released the music. Both calls fall
      // between two updates of MusicPause, so it stays silent instead of starting to fade in.
      if (MusicPause* m = musicPause.get()) m->Hold();
      source->Play();
      playing_ = file;
      engine::Log("MyMixes => play " + file);
    }
  }
  Refresh();
}

void MyMixesPanel::Offer(int row, bool share) {
  if (row >= static_cast<int>(entries_.size())) return;
  const std::string file = entries_[static_cast<size_t>(row)].file;
  const std::string path = engine::JoinPath(Shelf().folder(), file);
  // A share that fails is reported and ends here; the download below stands in only where sharing
  // is not possible at all.
  if (share && engine::FileOffer::canShare()) {
    if (!engine::FileOffer::Share(path, file)) Status(engine::Format(engine::Tr("Could not share {0}"), file));
    return;
  }
  // Without a share sheet that takes files, the file is downloaded, to be shared from there.
  if (!engine::FileOffer::Download(path, file))
    Status(engine::Format(engine::Tr("Could not download {0}"), file));
  else if (share)
    Status(engine::Format(engine::Tr("This browser cannot share files: {0} was downloaded instead"), file));
  else
    Status(engine::Format(engine::Tr("Downloaded {0}"), file));
}

void MyMixesPanel::CloseBoxes() {
  if (engine::GameObject* g = confirmBox.get()) g->SetActive(false);
  if (engine::GameObject* g = renameBox.get()) g->SetActive(false);
  // An empty selected_ also disarms ConfirmDelete and ConfirmRename, which return at once without
  // one.
  selected_.clear();
  typed_.clear();
}

void MyMixesPanel::AskDelete(int row) {
  if (row >= static_cast<int>(entries_.size())) return;
  // Comes before selected_ is set, since it clears that field; it also shuts the rename box, so
  // the two boxes are not open together.
  CloseBoxes();
  selected_ = entries_[static_cast<size_t>(row)].file;
  if (engine::Text* t = confirmText.get())
    t->text = engine::Format(engine::Tr("Delete \"{0}\"?"), entries_[static_cast<size_t>(row)].name());
  if (engine::GameObject* g = confirmBox.get()) g->SetActive(true);
}

void MyMixesPanel::ConfirmDelete() {
  if (selected_.empty()) return;
  // Stopped first, so that playing_ does not go on naming a file that is gone.
  if (selected_ == playing_) StopPlaying();
  const MixShelf::Result r = Shelf().Delete(selected_);
  engine::Log("MyMixes => delete " + selected_ + (r == MixShelf::Result::Done ? "" : " failed"));
  // The message needs selected_, so it is made before CloseBoxes empties it.
  Status(engine::Format(engine::Tr(r == MixShelf::Result::Done ? engine::Msg("Deleted {0}") : engine::Msg("Could not delete {0}")), selected_));
  CloseBoxes();
  Refresh();
}

void MyMixesPanel::StartRename(int row) {
  if (row >= static_cast<int>(entries_.size())) return;
  CloseBoxes();
  selected_ = entries_[static_cast<size_t>(row)].file;
  // The underscore is only a drawn cursor and never part of typed_, which CloseBoxes has just
  // emptied: the new name is typed from scratch.
  if (engine::Text* t = renameText.get()) t->text = "_";
  if (engine::GameObject* g = renameBox.get()) g->SetActive(true);
  // Return after typing renames: the keyboard's focus goes to the box's Rename.
  if (engine::KeyboardNavigation* keys = engine::KeyboardNavigation::Current(); keys && renameOkButton)
    keys->Focus(&renameOkButton->gameObject());
}

void MyMixesPanel::Update() {
  // A mix that played to its end: the row offers Play again and the menu music goes on.
  if (engine::AudioSource* s = player.get(); !playing_.empty() && s && !s->isPlaying()) {
    engine::Log("MyMixes => ended " + playing_);
    // Empties playing_, so the end of a mix is handled once and not again on the next frame.
    StopPlaying();
    ShowPlayLabels();
  }
  engine::GameObject* box = renameBox.get();
  if (!isShown() || !box || !box->activeSelf() || selected_.empty()) return;
  bool changed = false;
  for (char c : engine::Input::typedText()) {
    if (typed_.size() >= MixShelf::kMaxNameLength) break;
    // Plain char may be signed, so bytes from 0x80 up could compare as negative. Only printable
    // ASCII passes: both UTF-8 bytes of an accented letter are dropped, and thus the pop_back
    // below removes a whole character.
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7f) {
      typed_ += c;
      changed = true;
    }
  }
  if (engine::Input::GetKeyDown("Backspace") && !typed_.empty()) {
    typed_.pop_back();
    changed = true;
  }
  if (changed)
    if (engine::Text* t = renameText.get()) t->text = typed_ + "_";
  // Without keyboard navigation (which taps the focused Rename) Return is the field's own.
  if (!engine::KeyboardNavigation::Current() && engine::Input::GetKeyDown("Return")) ConfirmRename();
}

void MyMixesPanel::ConfirmRename() {
  if (selected_.empty()) return;
  if (selected_ == playing_) StopPlaying();
  const std::string from = selected_, to = typed_;
  // The typed name goes in without ".wav", which Rename adds itself. Taken and BadName return
  // early below, skipping CloseBoxes, so selected_ and typed_ survive for another try.
  const MixShelf::Result r = Shelf().Rename(from, to);
  switch (r) {
    case MixShelf::Result::Done:
      engine::Log("MyMixes => rename " + from + " to " + to + ".wav");
      Status(engine::Format(engine::Tr("Renamed to {0}"), to));
      CloseBoxes();
      break;
    case MixShelf::Result::Taken:
      engine::Log("MyMixes => rename refused, taken: " + to);
      Status(engine::Format(engine::Tr("\"{0}\" is taken: choose another name"), to));
      return;  // the box stays open for another name
    case MixShelf::Result::BadName:
      Status(engine::Msg("A name cannot be empty, start with a dot or hold a slash"));
      return;
    // Missing and Failed end here; the Refresh that follows drops the row of a file that has
    // vanished.
    default:
      Status(engine::Format(engine::Tr("Could not rename {0}"), from));
      CloseBoxes();
      break;
  }
  Refresh();
}

}  // namespace content
