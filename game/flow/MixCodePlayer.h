#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/flow/MixCode.h"

class Beatboxer;
class Stage;

// Mix codes in play: reads the band on the live stage as a code, and rebuilds a band from a
// code by doing what a player would (drags onto the characters, the skull drop, taps on the
// popup's solo and mute), so the log and the sound are those of a band made by hand.
//
// A drop joins on the clock's next boundary (the first one starts the clock), so the drops
// are spread over boundaries until every performer is on the loop the code gives.
// Lives beside the game-wide manager, so a rebuild outlives the stage it replaces.
class MixCodePlayer : public engine::Component {
 public:
  // ---- set by the scene
  // The page's address in the browser ("<page>#mix=CODE" is shared); empty elsewhere.
  std::string pageAddress;
  // A code to play once the scene has shown its menu (a command line's, a link's).
  std::string startCode;

  // The band on the live stage; false when there is no stage (or nothing a code can hold).
  static bool Capture(const Stage& stage, int stageNumber, MixCode& out);
  // The code of the live band, or empty; logs the output frame from which the band plays
  // as coded (its next loop boundary).
  std::string CurrentCode() const;
  // Shares the live band's code (and, in the browser, its link) through the share sheet.
  void ShareCurrent();

  // Takes a typed or pasted code (or link): a bad one gives a notice and changes nothing;
  // a good one leaves whatever is on screen for its stage and rebuilds the band.
  bool Play(const std::string& typed);
  bool rebuilding() const { return rebuilding_; }

 protected:
  void Start() override;

 private:
  engine::Routine PlayStartCode();
  engine::Routine Rebuild(MixCode code);
  void Fail(const std::string& text);

  bool rebuilding_ = false;
};
