#pragma once
// The stage templates and the templates inside them (characters, performers), made from the
// stage descriptions.
#include <memory>

#include "content/stages/StageDescription.h"
#include "engine/core/World.h"

namespace engine {
class AudioMixer;
struct AudioMixerGroup;
}  // namespace engine

namespace content {

class SoundBank;

// What the templates share with the scene: the sounds and the mixer their sources play into.
struct StageAssets {
  std::shared_ptr<SoundBank> bank;
  std::shared_ptr<engine::AudioMixer> mixer;
  engine::AudioMixerGroup* performerGroup = nullptr;
};

// Layout of a stage, in canvas units (origin bottom-left of the 1920 x 1080 canvas).
namespace layout {
inline constexpr float kGuysContainerCentreY = -80;  // the row stands 500-549 above it
inline constexpr float kCharacterWidth = 180, kCharacterHeight = 270;
inline constexpr float kPerformerWidth = 210, kPerformerHeight = 310;
inline constexpr float kTrayCentreY = 130, kTrayHeight = 250;
inline constexpr float kIconSize = 96;
inline constexpr float kPopupFrameY = 790;
}  // namespace layout

// Character template for a slot (0-based), starting shown and idle.
engine::PrefabRef MakeIdleGuyPrefab(int slot);
// Performer template "Beatboxer <id>" of the described stage, number `stage` in the menu; its
// loops come from the bank at copy time.
engine::PrefabRef MakeBeatboxerPrefab(const stages::StageDescription& description, int stage, int id,
                                      const StageAssets& assets);
// Stage template "Stage<stage>" of the described stage.
// `horrorStage`: where the stage list's horror switch leads (stages::HorrorStage).
engine::PrefabRef MakeStagePrefab(const stages::StageDescription& description, int stage, const StageAssets& assets,
                                  int horrorStage);

}  // namespace content
