// Mix codes: the text form of a band (round trips, pinned codes, bad codes), and a band
// rebuilt from its code on the small first scene through the stage's own drops and popup.
#include <algorithm>

#include "FlowScene.h"
#include "engine/platform/Notice.h"
#include "game/flow/MixCode.h"
#include "game/flow/MixCodePlayer.h"
#include "game/stage/Beatboxer.h"
#include "game/stage/Conductor.h"

using namespace engine;
using flowfx::kDt;

namespace {

MixCode Band(int stage, std::initializer_list<std::pair<int, MixCode::Performer>> performers, int spooky = 0) {
  MixCode m;
  m.stage = stage;
  m.spookySlot = spooky;
  for (auto& [slot, p] : performers) m.slots[static_cast<size_t>(slot - 1)] = p;
  return m;
}

MixCode::Performer P(int sound, bool second = false, bool muted = false, bool solo = false) {
  return {sound, second, muted, solo};
}

TEST(MixCodeText, EveryStageSoundSlotAndFlagComesBack) {
  for (int stage = 1; stage <= MixCode::kMaxStage; ++stage)
    for (int slot = 1; slot <= MixCode::kSlots; ++slot)
      for (int sound = 1; sound <= MixCode::kMaxSound; ++sound)
        for (int flags = 0; flags < 8; ++flags) {
          MixCode m = Band(stage, {{slot, P(sound, flags & 1, flags & 2, flags & 4)}});
          // a second performer beside it, so neighbouring slots are read apart
          const int other = slot % MixCode::kSlots + 1;
          m.slots[static_cast<size_t>(other - 1)] = P(sound % MixCode::kMaxSound + 1, !(flags & 1), flags & 4, false);
          const std::string text = m.Encode();
          ASSERT_EQ(text.size(), MixCode::kLength);
          MixCode back;
          ASSERT_EQ(MixCode::Decode(text, back), MixCode::Error::None) << text;
          ASSERT_EQ(back, m) << text;
        }
  for (int slot = 1; slot <= MixCode::kSlots; ++slot) {
    const MixCode spooky = Band(2, {{slot, P(20, true)}}, slot);
    MixCode back;
    ASSERT_EQ(MixCode::Decode(spooky.Encode(), back), MixCode::Error::None);
    EXPECT_EQ(back, spooky);
  }
  // A full row, every flag set somewhere.
  const MixCode full = Band(4, {{1, P(1)}, {2, P(7, true)}, {3, P(12, false, true)}, {4, P(20, true, true, true)},
                                {5, P(5, false, false, true)}, {6, P(16, true, true)}, {7, P(9)}});
  MixCode back;
  ASSERT_EQ(MixCode::Decode(full.Encode(), back), MixCode::Error::None);
  EXPECT_EQ(back, full);
}

// Codes handed out by this version: they must keep rebuilding the same bands.
TEST(MixCodeText, CodesOfThisVersionStayValid) {
  const struct {
    const char* code;
    MixCode band;
  } pinned[] = {
      {"10000000000000Z", Band(1, {})},
      {"14000000000000Q", Band(2, {}, 0)},
      {"1C0GF000000000Q", Band(4, {{1, P(1)}, {2, P(7, true)}})},
      {"15G00570000000M", Band(2, {{3, P(20, true, true, true)}}, 3)},
  };
  for (auto& p : pinned) {
    SCOPED_TRACE(p.code);
    MixCode back;
    EXPECT_EQ(MixCode::Decode(p.code, back), MixCode::Error::None);
    EXPECT_EQ(back, p.band);
    EXPECT_EQ(p.band.Encode(), p.code);
  }
}

TEST(MixCodeText, TypedAndPastedFormsAreTakenAsTheyAreMeant) {
  const std::string code = Band(3, {{2, P(11, true, false, true)}}).Encode();
  std::string lower;
  for (char c : code) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string spaced = code.substr(0, 5) + " " + code.substr(5, 5) + "-" + code.substr(10);
  for (const std::string& typed : {lower, "  " + spaced + "\n", "https://example.test/play/#mix=" + lower,
                                   "https://example.test/?a=1#mix=" + code + "&b=2"})
    EXPECT_EQ(MixCode::Normalise(typed), code) << typed;
  // O for zero, I and L for one.
  EXPECT_EQ(MixCode::Normalise("1oO0iIlL"), "10001111");
}

TEST(MixCodeText, BadCodesSayWhatIsWrong) {
  const std::string good = Band(1, {{1, P(3)}, {2, P(9, true)}, {4, P(14, false, true)}, {6, P(20)}}).Encode();
  std::string typo = good;
  typo[6] = typo[6] == 'A' ? 'B' : 'A';
  std::string swapped = good;
  for (size_t i = 1; i + 1 < swapped.size(); ++i)
    if (swapped[i] != swapped[i + 1]) {
      std::swap(swapped[i], swapped[i + 1]);
      break;
    }
  // A well-formed code of a band that cannot exist: the same sound on two characters.
  MixCode twice = Band(1, {{1, P(3)}, {2, P(3)}});
  std::string newer = good;
  newer[0] = '2';
  const struct {
    std::string code;
    MixCode::Error error;
  } cases[] = {
      {"", MixCode::Error::Empty},
      {good.substr(0, 14), MixCode::Error::Length},
      {good + "0", MixCode::Error::Length},
      {"1U000000000000V", MixCode::Error::Character},
      {"1*000000000000V", MixCode::Error::Character},
      {typo, MixCode::Error::Check},
      {swapped, MixCode::Error::Check},
      {newer, MixCode::Error::Check},  // a changed version character is a changed code
      {"000000000000000", MixCode::Error::Meaning},  // version 0 never existed
  };
  for (auto& c : cases) {
    MixCode out = Band(4, {{7, P(9)}});
    const MixCode before = out;
    EXPECT_EQ(MixCode::Decode(c.code, out), c.error) << c.code;
    EXPECT_EQ(out, before) << "a bad code wrote its band: " << c.code;
    EXPECT_STRNE(MixCode::ErrorText(c.error), "");
  }
  EXPECT_FALSE(twice.valid());
  EXPECT_FALSE(Band(1, {{2, P(0, true)}}).valid()) << "flags on an idle character";
}

// Version 2 and later are told apart from damage: the check still holds.
TEST(MixCodeText, ACodeOfANewerVersionIsToldApart) {
  std::string body = "2" + Band(1, {{1, P(1)}}).Encode().substr(1, 13);
  for (char c : std::string(MixCode::kAlphabet)) {
    MixCode out;
    if (MixCode::Decode(body + c, out) == MixCode::Error::Newer) return;
  }
  FAIL() << "no check character makes a newer-version code";
}

// ---- rebuilt through the real stage on the small scene (three characters, 2 s loops)

struct MixRebuild : flowfx::FlowScene {
  MixCodePlayer* player = nullptr;
  void SetUp() override {
    FlowScene::SetUp();
    Notice::ResetForTests();
    Build();
    player = &gm->gameObject().AddComponent<MixCodePlayer>();
  }
  MixCode Live() {
    MixCode m;
    EXPECT_TRUE(MixCodePlayer::Capture(Current(), gm->CurrentStageNumber(), m));
    return m;
  }
  void RunUntilRebuilt(float limit = 20) {
    for (float t = 0; t < limit && player->rebuilding(); t += kDt) w.Tick(kDt);
    ASSERT_FALSE(player->rebuilding());
  }
  // Boundaries come every 2 s from the clock's start: waits until the next one has passed.
  void PastNextBoundary() {
    Conductor* c = Current().GetConductor();
    const long long at = c->LoopIndex();
    while (c->LoopIndex() == at) w.Tick(kDt);
    Frames(2);
  }
};

TEST_F(MixRebuild, AHandMadeBandComesBackWithItsLoopsMutesAndSolo) {
  Stage& stage = StartFromMenu(3);
  Beatboxer& a = DropOn(stage, 2, 1);  // starts the clock
  For(0.3f);
  Beatboxer& b = DropOn(stage, 4, 3);  // joins at the next boundary, on the other loop than a
  PastNextBoundary();
  Tap(b.gameObject());
  PressPopup(stage, "Solo");  // a muted
  For(1.2f);
  EXPECT_TRUE(a.IsMuted());
  const MixCode made = Live();
  EXPECT_EQ(made.stage, 3);
  EXPECT_EQ(made.slots[0], P(2, false, true, false));
  EXPECT_EQ(made.slots[2], P(4, true, false, true));

  log.Clear();
  ASSERT_TRUE(player->Play(made.Encode()));
  RunUntilRebuilt();
  EXPECT_EQ(Live(), made);
  EXPECT_EQ(gm->CurrentStageNumber(), 3);
  // The same lines as by hand: drops, the tap and the popup's solo.
  EXPECT_TRUE(log.Contains("Drop Loop 2 to  guy 1"));
  EXPECT_TRUE(log.Contains("Drop Loop 4 to  guy 3"));
  EXPECT_TRUE(log.Contains("Stage => HandleClickOnBeatboxer 3"));
  EXPECT_TRUE(std::any_of(log.lines().begin(), log.lines().end(),
                          [](auto& l) { return l.text.rfind("LoopControlPopup => Show(", 0) == 0; }));
  EXPECT_EQ(ErrorCount(), 0);
  // After a boundary both still play as coded, one loop further.
  PastNextBoundary();
  MixCode later = Live();
  EXPECT_TRUE(later.slots[0].secondNext);
  EXPECT_FALSE(later.slots[2].secondNext);
}

TEST_F(MixRebuild, EveryPhasePatternIsReached) {
  // Each pattern of next loops over three performers, with a mute and no solo.
  for (int pattern = 0; pattern < 8; ++pattern) {
    SCOPED_TRACE(pattern);
    const MixCode band = Band(1, {{1, P(1, pattern & 1)}, {2, P(3, pattern & 2, true)}, {3, P(4, pattern & 4)}});
    ASSERT_TRUE(player->Play(band.Encode()));
    RunUntilRebuilt();
    EXPECT_EQ(Live(), band);
  }
  EXPECT_EQ(ErrorCount(), 0);
}

TEST_F(MixRebuild, TheSpookyVariantComesThroughTheSkull) {
  const MixCode dark = Band(2, {{2, P(20, true)}, {1, P(3)}}, 2);
  ASSERT_TRUE(player->Play(dark.Encode()));
  RunUntilRebuilt();
  EXPECT_TRUE(log.Contains("Drop Loop 999 to  guy 2"));
  EXPECT_TRUE(log.Contains("Stage => SpawnTheBeatboxerForHorrorMode()"));
  EXPECT_EQ(Current().IdleGuyPositionNeedSpawn(), 2);
  EXPECT_EQ(Live(), dark);

  // A spooky stage whose dark performer was sent away, its slot taken by another sound.
  const MixCode moved = Band(2, {{2, P(4)}, {3, P(20)}}, 2);
  ASSERT_TRUE(player->Play(moved.Encode()));
  RunUntilRebuilt(30);
  EXPECT_EQ(Live(), moved);
}

TEST_F(MixRebuild, ABadCodeChangesNothingAndSaysWhy) {
  Stage& stage = StartFromMenu(1);
  DropOn(stage, 1, 2);
  const MixCode before = Live();
  std::string damaged = Band(3, {{1, P(2)}}).Encode();
  damaged[5] = damaged[5] == 'Z' ? 'Y' : 'Z';
  for (const std::string& typed : {damaged, std::string("hello"), Band(4, {{1, P(2)}}).Encode()}) {
    EXPECT_FALSE(player->Play(typed)) << typed;
    EXPECT_TRUE(Notice::showing());
    EXPECT_EQ(gm->CurrentStage(), &stage);
    EXPECT_EQ(Live(), before);
  }
  EXPECT_EQ(Notice::text(), "That mix code is for a stage this game does not have");
}

TEST_F(MixRebuild, ShareOffersTheCodeOfTheLiveBand) {
  ShareSheet::ResetForTests();
  Stage& stage = StartFromMenu(1);
  DropOn(stage, 3, 1);
  player->ShareCurrent();
  const std::string code = Live().Encode();
  EXPECT_NE(ShareSheet::lastSharedText().find("Mix code: " + code), std::string::npos);
  player->pageAddress = "https://example.test/glimbo/";
  player->ShareCurrent();
  EXPECT_NE(ShareSheet::lastSharedText().find("https://example.test/glimbo/#mix=" + code), std::string::npos);
}

}  // namespace
