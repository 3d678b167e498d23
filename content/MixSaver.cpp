/*
 * Renders the band on the stage to a WAV file and finds a place for it. Save gathers the audible
 * performers, mixes two loops offline, checks the folder and the space budget, tags the result and
 * writes it; a step that fails ends it with an empty path. The button and the S key both lead to
 * Save. The folder and name helpers are static and need no stage.
 */
#include "content/MixSaver.h"

#include "content/MixShelf.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <sys/stat.h>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/OfflineMix.h"
#include "engine/audio/OpenAlBackend.h"
#include "engine/audio/Wav.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/ReadFile.h"
#include "engine/platform/Notice.h"
#include "engine/ui/Button.h"
#include "engine/ui/KeyboardNavigation.h"
#include "content/MixTag.h"
#include "game/flow/GameManager.h"
#include "game/flow/MixCodePlayer.h"
#include "game/stage/Beatboxer.h"
#include "game/stage/Conductor.h"
#include "game/stage/Stage.h"

namespace content {

namespace {

std::string Home() {
  const char* home = std::getenv("HOME");
  // An unset or empty HOME falls back to the current directory, so the paths built on it stay
  // relative instead of starting at the root.
  return home && *home ? home : ".";
}

// XDG_MUSIC_DIR="$HOME/Music" in the user's folder settings, with $HOME expanded.
std::string MusicFromUserDirs() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string file =
      engine::JoinPath(config && *config ? std::string(config) : engine::JoinPath(Home(), ".config"), "user-dirs.dirs");
  std::string text;
  // A file that cannot be read within the 1 MiB limit counts as no setting, and Folder goes on to
  // its default.
  if (!engine::ReadWholeFile(file, text, 1u << 20)) return {};
  for (size_t at = 0; at < text.size();) {
    // The last line may lack a newline: find then returns npos, which min turns into the end of
    // the text, and the next start lies past it and ends the loop.
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const std::string key = "XDG_MUSIC_DIR=\"";
    // The size test rejects a line that is the key alone, whose opening quote would otherwise pass
    // for the closing one too.
    if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    // With HOME=/home/me, "$HOME/Music" loses its first five characters and becomes
    // /home/me/Music.
    if (value.rfind("$HOME", 0) == 0) value = Home() + value.substr(5);
    // Only absolute paths count. In this settings file an entry that points at the home folder
    // itself means the folder is switched off, so it is passed over.
    if (!value.empty() && value[0] == '/' && value != Home() && value != Home() + "/") return value;
  }
  return {};
}

// One performer's share of the mix: `first` sounds from frame 0, `second` from the start of the
// second loop.
struct Part {
  engine::AudioClipRef first, second;
  float gain;  // the mixer's, as the player hears it
};

}  // namespace

std::string MixSaver::Folder() {
  const char* music = std::getenv("XDG_MUSIC_DIR");
  std::string base = music && *music ? music : MusicFromUserDirs();
  if (base.empty()) base = Home() + "/Music";
  return engine::JoinPath(base, "Glimbo");
}

std::string MixSaver::ShownPath(const std::string& path) {
  // From the music folder on: "Music/Glimbo/Sunny Street 2026-12-25 11-25-29.wav".
  const std::string folder = engine::ParentPath(path);
  const std::string music = engine::FileNameOf(engine::ParentPath(folder));
  const std::string shown = engine::JoinPath(engine::FileNameOf(folder), engine::FileNameOf(path));
  return music.empty() ? shown : engine::JoinPath(music, shown);
}

std::string MixSaver::FileName(const std::string& folder, const std::string& stageName, std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H-%M-%S", &local);
  std::string stage;
  // Separators and control characters would break the file name: "Rock/Pop" becomes "Rock-Pop".
  // The cast matters where char is signed, since UTF-8 bytes above 0x7f would be negative there
  // and be replaced as well.
  for (char c : stageName) stage += (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) ? '-' : c;
  const std::string base = (stage.empty() ? std::string("Mix") : stage) + " " + stamp;
  std::string name = base + ".wav";
  struct stat st {};
  // The search gives up at " (999)", so the result is a proposal and may be taken; the write in
  // Save looks for a free name itself.
  for (int n = 2; ::stat(engine::JoinPath(folder, name).c_str(), &st) == 0 && n < 1000; ++n)
    name = base + " (" + std::to_string(n) + ").wav";
  return name;
}

void MixSaver::Start() {
  if (engine::Button* b = saveButton.get()) b->onClick.AddListener(this, &MixSaver::HandleSaveButton);
}

void MixSaver::Update() {
  // The key is the button: it works where a tap on the button would.
  engine::Button* b = saveButton.get();
  if (b && engine::Input::GetKeyDown("S") &&
      engine::KeyboardNavigation::Reachable(gameObject().world(), b->gameObject()))
    engine::KeyboardNavigation::Click(gameObject().world(), b->gameObject());
}

void MixSaver::HandleSaveButton() { Save(); }

std::string MixSaver::Save() {
  Stage* stage = GetComponent<Stage>();
  Conductor* clock = stage ? stage->GetConductor() : nullptr;
  if (!stage || !clock) {
    engine::LogError("MixSaver => no stage to save");
    return {};
  }
  // Each performer as it will sound over the next two loops: the loop it plays next, then
  // the other one. Muted ones (solo mutes the others) are silent.
  std::vector<Part> parts;
  // Counts muted performers too, so that an empty mix can be explained as all muted or as nothing
  // placed yet.
  int performers = 0;
  for (const engine::Ref<Beatboxer>& ref : stage->CurrentBeatboxers()) {
    const Beatboxer* b = ref.get();
    if (!b || !b->active) continue;
    ++performers;
    if (b->IsMuted()) continue;
    const engine::AudioSource* source = b->audioSource_1.get();
    // Without a source or a mixer group the loop goes in at full level.
    const float gain = source && source->outputAudioMixerGroup ? source->outputAudioMixerGroup->Gain() : 1.f;
    if (b->IsFirsLoopPlayed())
      parts.push_back({b->loop_2, b->loop_1, gain});
    else
      parts.push_back({b->loop_1, b->loop_2, gain});
  }
  if (parts.empty()) {
    engine::Notice::Show(performers > 0 ? kAllMutedText : kNothingYetText);
    return {};
  }
  const double loop = clock->LoopLength();
  // Written as !(loop > 0) so that NaN is refused along with zero and negative lengths. The upper
  // limit bounds the memory the rendering takes.
  if (!(loop > 0) || loop > 600) {
    engine::LogError(engine::Format("MixSaver => the loop length {0} s cannot be rendered", loop));
    return {};
  }
  // Offline, on a mix stage of its own: the live output and its clock are not touched.
  const int rate = engine::OpenAlBackend::kDefaultSampleRate;
  // Rounded once and used for both the second voice's start and the total, so they agree to the
  // frame: 2.5 s at 48000 frames a second is 120000, and the mix ends at 240000.
  const long long loopFrames = std::llround(loop * rate);
  std::vector<engine::OfflineVoice> voices;
  for (const Part& p : parts) {
    voices.push_back({p.first, p.gain, 1, 0, false});
    voices.push_back({p.second, p.gain, 1, loopFrames, false});
  }
  const std::vector<float> mix = engine::RenderOffline(voices, 2 * loopFrames, rate);

  const std::string folder = Folder();
  std::string folderError;
  // A failure is not reported until the write below, where folderError becomes the reason in the
  // notice.
  const bool folderMade = engine::MakeFolders(folder, folderError);
  engine::SafeFile::RemoveStaleTemporariesIn(folder);  // what saves killed mid-write left hidden
  // A budget of 0 means no limit. The new file is reckoned before it is written: two bytes a
  // sample plus 4096 for header and tags, so 1000000 samples count as 2004096 bytes.
  if (const uint64_t budget = ShelfBudget(gameObject().world());
      budget > 0 && MixShelf(folder).UsedBytes() + mix.size() * sizeof(int16_t) + 4096 > budget) {
    engine::Notice::Show(engine::Msg("My mixes is full: delete a mix there to save another"), 6);
    return {};
  }
  // The file tells the shelf what it holds: the stage, its length and the band's code.
  MixTag tag;
  GameManager* gm = GameManager::Instance();
  // Without a game manager the stage number is 0 and no code is captured, but the mix is still
  // saved.
  tag.stage = gm ? gm->CurrentStageNumber() : 0;
  tag.frames = static_cast<uint32_t>(mix.size() / 2);
  tag.sampleRate = static_cast<uint32_t>(rate);
  if (MixCode code; gm && MixCodePlayer::Capture(*stage, tag.stage, code)) tag.code = code.Encode();
  const engine::WavTags tags = tag.WavTags(stage->stageName + " mix");
  // The next free name at the moment of writing: nothing there is replaced or followed.
  std::string path = engine::JoinPath(folder, FileName(folder, stage->stageName, std::time(nullptr)));
  // `path` goes into the write as a proposal and comes back as the name used, which the log, the
  // notice and the caller then get.
  std::string why = folderMade ? "" : folderError;
  if (!folderMade || !engine::WriteWavFile(path, mix.data(), mix.size() / 2, 2, rate, engine::WavFormat::Pcm16, 1,
                                  engine::SafeFile::Mode::NextFree, &path, &why, &tags)) {
    engine::Notice::Show(engine::Format(engine::Tr("The mix could not be saved in {0} ({1})"), folder, why));
    return {};
  }
  engine::Log(engine::Format("MixSaver => {0} performers, two loops of {1} s, to {2}", static_cast<int>(parts.size()),
                             loop, path));
  engine::Notice::Show(engine::Format(engine::Tr("Saved to {0}"), ShownPath(path)), 6);
  return path;
}

}  // namespace content
