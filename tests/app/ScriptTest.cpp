/*
 * Covers ParseScript, which turns the text of a script into a list of commands, and SplitWords,
 * which cuts a line into words. A good script gives commands with their kind, arguments, numbers
 * and source line. A bad one gives no script and an error that begins with file and line. The
 * errors are compared word for word, so changing a message means changing it here too.
 */
#include <gtest/gtest.h>

#include "apps/glimbo/Script.h"

using namespace glimbo;
using K = ScriptCommand::Kind;

TEST(Script, ParsesEveryCommandWithQuotesAndComments) {
  std::string error;
  auto s = ParseScript(
      "# a tour\n"
      "wait 1.5\n"
      "frames 3\n"
      "click \"Stage1Button\"\n"
      "drag \"LoopIcon 3\" \"IdleGuy 2\" 0.4\n"
      "drag A B\n"
      "press 10 20\nmove 30 40\nrelease\n"
      "slider AgeSlider 16\n"
      "key Escape\n"
      "screenshot one.png\n"
      "expect \"Conductor => StopRhythym \"\n"
      "  \n"
      "quit\n",
      "t.glimbo", error);
  ASSERT_TRUE(s) << error;
  ASSERT_EQ(s->commands.size(), 13u);
  EXPECT_EQ(s->commands[0].kind, K::Wait);
  EXPECT_DOUBLE_EQ(s->commands[0].number, 1.5);
  EXPECT_EQ(s->commands[0].line, 2);
  EXPECT_EQ(s->commands[3].args[0], "LoopIcon 3");
  EXPECT_EQ(s->commands[3].args[1], "IdleGuy 2");
  EXPECT_DOUBLE_EQ(s->commands[3].number, 0.4);
  EXPECT_DOUBLE_EQ(s->commands[4].number, 0.5);  // default drag time
  // Command 5 is the press: x goes into number and y into number2.
  EXPECT_DOUBLE_EQ(s->commands[5].number2, 20);
  EXPECT_EQ(s->commands[11].args[0], "Conductor => StopRhythym ");  // trailing blank kept
  EXPECT_EQ(s->commands[12].kind, K::Quit);
}

TEST(Script, ErrorsNameFileLineAndProblem) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"wait\n", "s.glimbo:1: 'wait' takes 1 argument(s), got 0"},
      {"\n\njump 3\n", "s.glimbo:3: unknown command 'jump'"},
      {"wait soon\n", "s.glimbo:1: seconds must be a number, got 'soon'"},
      {"wait -1\n", "s.glimbo:1: seconds must be from 0 to 1000000, got '-1'"},
      {"frames 1e19\n", "s.glimbo:1: frame count must be from 0 to 100000000, got '1e19'"},
      {"drag A B 1e300\n", "s.glimbo:1: seconds must be from 0 to 1000000, got '1e300'"},
      {"press 1e39 0\n", "s.glimbo:1: x must be from -1000000 to 1000000, got '1e39'"},
      {"move 0 -1e39\n", "s.glimbo:1: y must be from -1000000 to 1000000, got '-1e39'"},
      {"slider S 1e300\n", "s.glimbo:1: value must be from -1000000000 to 1000000000, got '1e300'"},
      {"wait 1e400\n", "s.glimbo:1: seconds must be a number, got '1e400'"},
      {"frames 2.5\n", "s.glimbo:1: frame count must be a whole number >= 0"},
      {"click \"Stage1Button\n", "s.glimbo:1: unterminated quote"},
      {"drag A\n", "s.glimbo:1: 'drag' takes 2 to 3 argument(s), got 1"},
      {"press 1 nan\n", "s.glimbo:1: y must be a number, got 'nan'"},
      // Screenshot names stay in the screenshot folder.
      {"screenshot /tmp/x.txt\n", "s.glimbo:1: a screenshot name is a file name (no '/', not '.' or '..'), got '/tmp/x.txt'"},
      {"screenshot ../x.png\n", "s.glimbo:1: a screenshot name is a file name (no '/', not '.' or '..'), got '../x.png'"},
      {"screenshot a/b.png\n", "s.glimbo:1: a screenshot name is a file name (no '/', not '.' or '..'), got 'a/b.png'"},
      {"screenshot ..\n", "s.glimbo:1: a screenshot name is a file name (no '/', not '.' or '..'), got '..'"},
      {"screenshot \"\"\n", "s.glimbo:1: a screenshot name is a file name (no '/', not '.' or '..'), got ''"},
      {"screenshot a\\b.png\n", "s.glimbo:1: a screenshot name is a file name (no '/', not '.' or '..'), got 'a\\b.png'"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseScript(c.text, "s.glimbo", error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

TEST(Script, ScreenshotNamesThatStayInTheirFolderAreKept) {
  std::string error;
  // Two dots are refused only as the whole name; inside a longer name, or as a single leading dot,
  // they are ordinary characters.
  auto s = ParseScript("screenshot row.png\nscreenshot \"two words..png\"\nscreenshot .hidden\n", "s.glimbo", error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->commands[1].args[0], "two words..png");
}

TEST(Script, EscapesInsideQuotes) {
  std::vector<std::string> words;
  // Within quotes a backslash keeps the next quote or backslash as a plain character, so the
  // quoted part stays one word, the second after the command.
  ASSERT_TRUE(SplitWords(R"(expect "say \"hi\" \\ now")", words));
  EXPECT_EQ(words[1], R"(say "hi" \ now)");
}
