// The step language and the musical frame the sounds are written in.
#include "content/sounds/Score.h"

#include <gtest/gtest.h>

namespace {

using sounds::Event;
using sounds::Parse;

TEST(ParseTest, TokensGiveNotesTiesRestsCodesAndAccents) {
  const auto e = Parse("0 - - . -3 x X 4o, . - 12!", 10);
  ASSERT_EQ(e.size(), 5u);
  struct Want {
    int step, length, value;
    char code;
    float vel;
  };
  // The "0 - -" covers steps 0 to 2 and comes out as one event of length 3. Capital X is the same
  // code as x at velocity 1.0, the comma softens "4o" to 0.5, and plain tokens get 0.8.
  const Want want[] = {{0, 3, 0, 0, 0.8f}, {4, 1, -3, 0, 0.8f}, {5, 1, 0, 'x', 0.8f}, {6, 1, 0, 'x', 1.0f},
                       {7, 1, 4, 'o', 0.5f}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(e[i].step, want[i].step) << i;
    EXPECT_EQ(e[i].length, want[i].length) << i;
    EXPECT_EQ(e[i].value, want[i].value) << i;
    EXPECT_EQ(e[i].code, want[i].code) << i;
    EXPECT_FLOAT_EQ(e[i].vel, want[i].vel) << i;
  }
  // The "12!" at step 10 falls outside a 10-step loop; a tie after a rest holds nothing.
}

TEST(ParseTest, ShortPatternsRepeatToFillTheLoopAndBarsAreJoined) {
  const auto e = Parse("x . | x -", 8);
  ASSERT_EQ(e.size(), 4u);
  // Four tokens without the bar line fill half of the 8 steps, so the pattern runs twice and notes
  // start at 0, 2, 4 and 6.
  EXPECT_EQ(e[3].step, 6);
  EXPECT_EQ(e[3].length, 2);
  const auto loop = Parse(sounds::Bars("a . . .", "b . . .", 16), 16);
  ASSERT_EQ(loop.size(), 4u);
  EXPECT_EQ(loop[2].code, 'a');
  EXPECT_EQ(loop[3].code, 'b');
  EXPECT_EQ(loop[3].step, 12);
}

TEST(StyleTest, ScaleDegreesMapToNotesInBothDirections) {
  const sounds::Style& cMajor = sounds::StyleOf(1);  // C major from middle C
  const sounds::Style& aMinor = sounds::StyleOf(2);  // A minor from A3
  struct Case {
    const sounds::Style* s;
    int degree, midi;
  };
  // Seven degrees make an octave, and negative degrees must round down: -8 is two octaves below
  // plus degree 6, so 60 - 24 + 11 = 47. Division that truncates towards zero would miss this.
  for (const Case c : {Case{&cMajor, 0, 60}, Case{&cMajor, 2, 64}, Case{&cMajor, 7, 72}, Case{&cMajor, -1, 59},
                       Case{&cMajor, -3, 55}, Case{&cMajor, -7, 48}, Case{&cMajor, -8, 47}, Case{&aMinor, 2, 60},
                       Case{&aMinor, -2, 53}, Case{&aMinor, 6, 67}})
    EXPECT_EQ(c.s->Midi(c.degree), c.midi) << c.degree;
}

TEST(StyleTest, ChordsFollowTheProgressionAndStayNearTheCentre) {
  const sounds::Style& s = sounds::StyleOf(1);  // C | G | Am | F
  EXPECT_EQ(sounds::ChordNotes(s, 0, 64, false), (std::vector<int>{60, 64, 67}));
  // Step 16 is on the G chord. B and D come out as 59 and 62 instead of 71 and 74, which keeps the
  // chord close to the centre note 64.
  EXPECT_EQ(sounds::ChordNotes(s, 16, 64, false), (std::vector<int>{59, 62, 67}));
  EXPECT_EQ(sounds::ChordNotes(s, 63, 64, false), (std::vector<int>{60, 65, 69}));
  const sounds::Style& lofi = sounds::StyleOf(4);  // Dm7 first
  EXPECT_EQ(sounds::ChordNotes(lofi, 0, 64, true), (std::vector<int>{60, 62, 65, 69}));
}

TEST(TimingTest, SwingDelaysEverySecondSixteenthAndTheGridEndsAtTheLoop) {
  const sounds::Style& lofi = sounds::StyleOf(4);  // swing 0.22
  const sounds::Timing t(lofi, 470400);
  const double step = 470400.0 / 64;
  EXPECT_DOUBLE_EQ(t.At(0), 0);
  EXPECT_DOUBLE_EQ(t.At(2), 2 * step);
  // An odd step is late by the swing share of one step: a step is 7350 frames, so step 1 falls at
  // 1.22 * 7350 = 8967. Even steps stay on the grid, and so does the end at 64.
  EXPECT_NEAR(t.At(1), 1.22 * step, 1e-6);
  EXPECT_NEAR(t.At(64), 470400, 1e-6);
  const sounds::Timing straight(sounds::StyleOf(1), 352800);
  EXPECT_NEAR(straight.At(1), 352800.0 / 64, 1e-9);
}

}  // namespace
