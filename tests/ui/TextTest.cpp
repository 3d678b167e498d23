#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/core/Input.h"
#include "engine/ui/LinkText.h"
#include "engine/ui/TextLayout.h"

using namespace engine;

namespace {
// Lines of a layout as strings, to compare whole layouts at a glance.
std::vector<std::string> Lines(const std::vector<GlyphBox>& glyphs) {
  std::vector<std::string> lines;
  for (const GlyphBox& g : glyphs) {
    if (static_cast<size_t>(g.line) >= lines.size()) lines.resize(static_cast<size_t>(g.line) + 1);
    lines[static_cast<size_t>(g.line)] += static_cast<char>(g.c);
  }
  return lines;
}
float TenWide(uint32_t, float, bool) { return 10; }
}  // namespace

TEST(TextLayout, DefaultMetricsAndAlignmentInsideTheArea) {
  // "abcd" at size 20: 4 x 11 = 44 wide, one line 24 high.
  const Rect area{100, 200, 200, 100};
  struct Case {
    TextAnchor anchor;
    float left, bottom;
  };
  const Case cases[] = {
      {TextAnchor::UpperLeft, 100, 276},    {TextAnchor::UpperCenter, 178, 276},
      {TextAnchor::UpperRight, 256, 276},   {TextAnchor::MiddleLeft, 100, 238},
      {TextAnchor::MiddleCenter, 178, 238}, {TextAnchor::LowerRight, 256, 200},
  };
  std::vector<GlyphBox> out;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.anchor));
    LayoutText("abcd", area, 20, false, c.anchor, true, out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_NEAR(out[0].box.x, c.left, 1e-3f);
    EXPECT_NEAR(out[0].box.y, c.bottom, 1e-3f);
    EXPECT_NEAR(out[0].box.width, 11, 1e-3f);
    EXPECT_NEAR(out[0].box.height, 24, 1e-3f);
    EXPECT_NEAR(out[3].box.x, c.left + 33, 1e-3f);
    EXPECT_NEAR(out[0].baselineY, c.bottom + TextMetrics::Descent(20), 1e-3f);
  }
  LayoutText("ab", area, 20, true, TextAnchor::UpperLeft, true, out);
  EXPECT_NEAR(out[1].box.x, 112, 1e-3f);  // bold is wider
}

TEST(TextLayout, WrapsAtWordsBreaksOnNewlinesAndSplitsOverlongWords) {
  TextMetrics::SetAdvanceFunction(&TenWide);
  std::vector<GlyphBox> out;
  const Rect area{0, 0, 100, 500};  // ten characters per line
  struct Case {
    const char* text;
    bool wrap;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"hello world again", true, {"hello ", "world ", "again"}},
      {"hello world", true, {"hello ", "world"}},  // 11 characters: the second word moves down
      {"one\ntwo", true, {"one", "two"}},
      {"one\n\nthree", true, {"one", "", "three"}},
      {"abcdefghijklmnop", true, {"abcdefghij", "klmnop"}},
      {"hello world again", false, {"hello world again"}},
      {"exactly ten", true, {"exactly ", "ten"}},
      {"tenletters", true, {"tenletters"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LayoutText(c.text, area, 20, false, TextAnchor::UpperLeft, c.wrap, out);
    EXPECT_EQ(Lines(out), c.lines);
    for (const GlyphBox& g : out) {  // every box inside its line, lines stacked from the top
      EXPECT_NEAR(g.box.y + g.box.height, 500 - g.line * 24.f, 1e-3f);
      EXPECT_EQ(static_cast<unsigned char>(c.text[g.charIndex]), g.c);
    }
  }
  // right alignment ignores the blank left at the end of a wrapped line
  LayoutText("hello world", area, 20, false, TextAnchor::UpperRight, true, out);
  EXPECT_NEAR(out[0].box.x, 50, 1e-3f);
  TextMetrics::SetAdvanceFunction(nullptr);
  EXPECT_NEAR(TextMetrics::Advance('x', 20, false), 11, 1e-4f);
}

struct Fitting : UiFixture, ::testing::Test {};

TEST_F(Fitting, SetAsLargeAsFitsThenWrappedAndTheChoiceFollowsEveryInput) {
  // The default metrics: 0.55 of the size per character (0.6 bold), lines 1.2 high.
  struct Case {
    const char* text;
    float width, height;
    bool wrap;
    float lowest, highest;  // the size chosen, at size 20 with a floor of 12
    bool wrapped, fits;
  };
  const Case cases[] = {
      {"abcd", 200, 30, false, 20, 20, false, true},          // as set
      {"abcdefghij", 80, 30, false, 13.5f, 14.6f, false, true},  // smaller, one line
      {"abcd efgh", 50, 60, false, 20, 20, true, true},       // wrapped is larger than the floor
      {"abcd efgh ijkl", 50, 60, true, 16, 17, true, true},    // three lines, smaller
      {"abcdefghij", 20, 10, false, 12, 12, true, false},     // nothing fits: the floor, wrapped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto& t = Element(c.text, 960, 540, c.width, c.height, false).AddComponent<Text>();
    t.text = c.text;
    t.fontSize = 20;
    t.wrap = c.wrap;
    t.minFontScale = 0.6f;
    std::vector<GlyphBox> scratch;
    const TextFit fit = FitOf(t, scratch);
    EXPECT_GE(fit.size, c.lowest - 1e-3f);
    EXPECT_LE(fit.size, c.highest + 1e-3f);
    EXPECT_EQ(fit.wrap, c.wrapped);
    EXPECT_EQ(fit.fits, c.fits);
  }
  // The choice is kept only while nothing it depends on changes: "abcd" is 44 wide, 48 bold.
  auto& t = Element("Kept", 960, 540, 46, 30, false).AddComponent<Text>();
  t.text = "abcd";
  t.fontSize = 20;
  t.wrap = false;
  t.minFontScale = 0.6f;
  std::vector<GlyphBox> scratch;
  EXPECT_EQ(FitOf(t, scratch).size, 20);
  t.bold = true;
  EXPECT_LT(FitOf(t, scratch).size, 20);
  t.bold = false;
  t.GetComponent<RectTransform>()->sizeDelta = {40, 30};
  EXPECT_LT(FitOf(t, scratch).size, 20);
  t.GetComponent<RectTransform>()->sizeDelta = {46, 30};
  t.text = "abcdef";
  EXPECT_LT(FitOf(t, scratch).size, 20);
  t.minFontScale = 1;
  EXPECT_FALSE(FitOf(t, scratch).fits);
}

struct Links : UiFixture, ::testing::Test {
  LinkText& text = Element("Links", 960, 540, 1000, 100, false).AddComponent<LinkText>();
  Links() {
    TextMetrics::SetAdvanceFunction(&TenWide);
    text.fontSize = 20;
    text.alignment = TextAnchor::MiddleLeft;
    // shown: "See terms and privacy." ; x from 460, 10 per character, line y 528..552
    text.text = "See <link=\"https://a.example/terms\">terms</link> and <link=privacy>privacy</link>.";
  }
  ~Links() { TextMetrics::SetAdvanceFunction(nullptr); }
  float X(int charIndex) { return 460 + 10.f * static_cast<float>(charIndex) + 5; }
};

TEST_F(Links, MarkupGivesShownTextAndLinksInOrder) {
  EXPECT_EQ(text.shownText(), "See terms and privacy.");
  auto links = text.links();
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].id, "https://a.example/terms");
  EXPECT_EQ(links[0].firstChar, 4);
  EXPECT_EQ(links[0].length, 5);
  EXPECT_EQ(links[1].id, "privacy");
  EXPECT_EQ(links[1].firstChar, 14);
  EXPECT_EQ(links[1].length, 7);
  EXPECT_EQ(text.LinkId(1), "privacy");
  EXPECT_EQ(text.LinkId(2), "");
  EXPECT_EQ(text.LinkId(-1), "");

  text.text = "<link='x'>open</link> and <b>bold</b> <link=\"y\">tail";  // unclosed: to the end
  EXPECT_EQ(text.shownText(), "open and <b>bold</b> tail");
  links = text.links();
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].id, "x");
  EXPECT_EQ(links[1].length, 4);
}

TEST_F(Links, HitTestFindsTheLinkUnderThePointOrNone) {
  struct Case {
    const char* name;
    Vec3 point;
    int link;
  };
  const Case cases[] = {
      {"on terms", {X(6), 540, 0}, 0},          {"first letter of terms", {X(4), 530, 0}, 0},
      {"between the links", {X(11), 540, 0}, -1}, {"on privacy", {X(20), 545, 0}, 1},
      {"before any link", {X(1), 540, 0}, -1},   {"above the line", {X(6), 560, 0}, -1},
      {"past the end", {X(40), 540, 0}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text.FindIntersectingLink(c.point, nullptr), c.link);
    EXPECT_EQ(LinkTextUtilities::FindIntersectingLink(text, c.point, nullptr), c.link);
  }
}

TEST_F(Links, HitTestThroughACameraAndOnAScaledText) {
  Camera cam;  // shifted 100 to the right and zoomed out twice
  cam.position = {1060, 540, -10};
  cam.orthographicSize = 1080;
  cam.screenSize = {1920, 1080};
  // world x = 1060 + (sx - 960) * 2  =>  sx = 960 + (x - 1060) / 2
  float sx = 960 + (X(6) - 1060) / 2;
  EXPECT_EQ(text.FindIntersectingLink({sx, 540, 0}, &cam), 0);
  EXPECT_EQ(text.FindIntersectingLink({sx, 540, 0}, nullptr), -1);
  EXPECT_TRUE(RectUtility::RectangleContainsScreenPoint(*text.rectTransform(), {sx, 540}, &cam));

  // scaled about its centre, the text keeps its wrapping and grows with the object
  text.transform().setLocalScale({2, 2, 1});
  float x = 960 + (X(6) - 960) * 2;
  EXPECT_EQ(text.FindIntersectingLink({x, 540 + 20, 0}, nullptr), 0);
}
