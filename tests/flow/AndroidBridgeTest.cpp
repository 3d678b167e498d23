// The Android bridge and the share sheet behind it: the values of the intent fields, a
// send intent reaching the share sheet, and bridge failures that end the call chain.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/AndroidBridge.h"
#include "engine/platform/Platform.h"
#include "engine/platform/ShareSheet.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

using namespace engine;

namespace {

// Each test gets its own world and log capture. The capture is declared second, so it goes before
// the world when the fixture is torn down.
struct Bridge : ::testing::Test {
  World world;
  LogCapture log;
  void SetUp() override { world.Tick(0.1f); }
  // The steps a game takes to share a text, with one name swappable to make it fail.
  struct Names {
    // Names both the class reference and the object built in Share, so a wrong value breaks two
    // lookups. Still one error line is expected, because the second lookup runs while the first
    // failure is pending.
    std::string intentClass = "android.content.Intent";
    std::string action = "ACTION_SEND";
    std::string type = "text/plain";
    std::string extraField = "EXTRA_TEXT";
    std::string putExtra = "putExtra";
    std::string playerClass = AndroidBridge::kPlayerClass;
    std::string activityField = "currentActivity";
    std::string start = "startActivity";
  };
  static void Share(const std::string& text) { Share(text, Names()); }
  // No step checks whether the one before it worked. The chain relies on the bridge ignoring calls
  // while a failure is pending in the frame, and startActivity comes last, so an earlier failure
  // means nothing is started.
  static void Share(const std::string& text, const Names& n) {
    AndroidJavaClass intentClass(n.intentClass);
    AndroidJavaObject intent(n.intentClass);
    // The argument is looked up before setAction runs. With an unknown field the lookup is what
    // fails, and setAction is then ignored instead of adding a second error line.
    intent.Call<AndroidJavaObject>("setAction", intentClass.GetStatic<std::string>(n.action));
    intent.Call<AndroidJavaObject>("setType", n.type);
    // The key passed on is the field's value, not its name: EXTRA_TEXT becomes
    // android.intent.extra.TEXT. Key and text are both strings, which is why the unknown method
    // case expects the signature (String, String).
    intent.Call<AndroidJavaObject>(n.putExtra, intentClass.GetStatic<std::string>(n.extraField), text);
    AndroidJavaClass player(n.playerClass);
    AndroidJavaObject activity = player.GetStatic<AndroidJavaObject>(n.activityField);
    activity.Call(n.start, intent);
  }
  // The one error line, which holds `part`.
  bool ErrorHas(const std::string& part) const {
    // Matches a substring of error lines and skips other levels. It does not show that the line is
    // the sole error, so the failure tests pair it with Errors() == 1.
    for (auto& l : log.lines())
      if (l.level == LogLevel::Error && l.text.find(part) != std::string::npos) return true;
    return false;
  }
  int Errors() const {
    int n = 0;
    // The comparison adds 1 for an error line and 0 for any other, so info and warning lines from
    // a share leave the count alone.
    for (auto& l : log.lines()) n += l.level == LogLevel::Error;
    return n;
  }
};

TEST_F(Bridge, IntentFieldsHoldTheirAndroidValues) {
  AndroidJavaClass intent("android.content.Intent");
  ASSERT_FALSE(intent.isNull());
  EXPECT_EQ(intent.GetStatic<std::string>("ACTION_SEND"), "android.intent.action.SEND");
  EXPECT_EQ(intent.GetStatic<std::string>("EXTRA_TEXT"), "android.intent.extra.TEXT");
  EXPECT_EQ(intent.GetStatic<std::string>("ACTION_VIEW"), "android.intent.action.VIEW");
  AndroidJavaObject activity =
      AndroidJavaClass(AndroidBridge::kPlayerClass).GetStatic<AndroidJavaObject>("currentActivity");
  EXPECT_EQ(activity.className(), "android.app.Activity");
  EXPECT_EQ(Errors(), 0);
}

TEST_F(Bridge, IntentCallsKeepTheirValuesAndReturnTheIntent) {
  AndroidJavaObject intent("android.content.Intent");
  AndroidJavaObject same = intent.Call<AndroidJavaObject>("setType", "text/plain");
  // The setter hands back a handle equal to the intent it was called on, so the reads below may go
  // through the first handle.
  EXPECT_TRUE(same == intent);
  intent.Call<AndroidJavaObject>("putExtra", "android.intent.extra.TEXT", "hello");
  EXPECT_EQ(intent.Call<std::string>("getType"), "text/plain");
  EXPECT_EQ(intent.Call<std::string>("getStringExtra", "android.intent.extra.TEXT"), "hello");
  EXPECT_EQ(intent.Call<std::string>("getAction"), "");  // null reads as an empty string
  EXPECT_EQ(Errors(), 0);
}

TEST_F(Bridge, ASendIntentOfPlainTextGoesToTheShareSheet) {
  Share("Hey!\nhttps://a.example/app");
  EXPECT_EQ(Errors(), 0);
  EXPECT_EQ(ShareSheet::shareCount(), 1);
  EXPECT_EQ(ShareSheet::lastSharedText(), "Hey!\nhttps://a.example/app");
  EXPECT_TRUE(log.Contains(LogLevel::Info, "ShareSheet => share text/plain: Hey!\nhttps://a.example/app"));
  // Asserted, not just expected, because the next line indexes the first entry.
  ASSERT_EQ(AndroidBridge::startedActivities().size(), 1u);
  const AndroidJavaObject& started = AndroidBridge::startedActivities()[0];
  // Share's local intent handle is gone by now. The list of started activities holds its own, so
  // action and extras can still be read after the share.
  EXPECT_EQ(started.Call<std::string>("getAction"), AndroidBridge::kActionSend);
  EXPECT_EQ(AndroidBridge::StringExtra(started, AndroidBridge::kExtraText), "Hey!\nhttps://a.example/app");
  EXPECT_EQ(ShareSheet::panel(), nullptr);  // headless: no panel
}

// Every failure writes one error line; nothing after it in the chain happens.
TEST_F(Bridge, AnyFailureIsOneErrorLineAndEndsTheShare) {
  struct Case {
    const char* name;
    // Edits a single field of a default Names, so a case breaks one step and leaves the others
    // valid.
    std::function<void(Names&)> change;
    const char* message;
  };
  const Case cases[] = {
      {"unknown class", [](Names& n) { n.intentClass = "android.content.Intnet"; },
       "Android bridge failure: java.lang.ClassNotFoundException: android.content.Intnet"},
      {"unknown static field", [](Names& n) { n.action = "ACTION_SHARE"; },
       "Android bridge failure: java.lang.NoSuchFieldError: no static field ACTION_SHARE in class "
       "android.content.Intent"},
      {"unknown method", [](Names& n) { n.putExtra = "putExtras"; },
       "Android bridge failure: java.lang.NoSuchMethodError: no method putExtras(String, String) in class "
       "android.content.Intent"},
      {"unknown player class", [](Names& n) { n.playerClass = "org.example.Player"; },
       "Android bridge failure: java.lang.ClassNotFoundException: org.example.Player"},
      {"unknown activity field", [](Names& n) { n.activityField = "activity"; },
       "no static field activity in class org.glimbo.engine.GlimboPlayer"},
      {"unknown activity method", [](Names& n) { n.start = "startActivities"; },
       "no method startActivities(android.content.Intent) in class android.app.Activity"},
      {"type nobody takes", [](Names& n) { n.type = "text/html"; },
       "android.content.ActivityNotFoundException: No Activity found to handle Intent { "
       "act=android.intent.action.SEND typ=text/html }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new frame drops the failure left pending by the previous case. Without it the next share
    // would be ignored, and Errors() would be 0 instead of 1. The log is cleared after the tick,
    // so lines written during that frame are not counted either.
    world.Tick(0.1f);
    log.Clear();
    // Built anew for each case, so a change made by one case does not leak into the next.
    Names n;
    c.change(n);
    Share("text", n);
    EXPECT_EQ(Errors(), 1);
    EXPECT_TRUE(ErrorHas(c.message)) << c.message;
    EXPECT_EQ(ShareSheet::shareCount(), 0);
    // Matters most for the text/html case, where the intent is complete and startActivity itself
    // fails: a refused start must not be recorded.
    EXPECT_TRUE(AndroidBridge::startedActivities().empty());
  }
}

TEST_F(Bridge, AFailureStaysPendingForTheRestOfTheFrameOnly) {
  AndroidJavaClass missing("org.example.Missing");
  EXPECT_TRUE(missing.isNull());
  EXPECT_TRUE(AndroidBridge::ExceptionOccurred());
  // Same frame: even a good call does nothing.
  EXPECT_EQ(AndroidJavaClass("android.content.Intent").GetStatic<std::string>("ACTION_SEND"), "");
  // Still 1: the call ignored above returned an empty string without writing an error line of its
  // own.
  EXPECT_EQ(Errors(), 1);
  world.Tick(0.1f);
  EXPECT_FALSE(AndroidBridge::ExceptionOccurred());
  EXPECT_EQ(AndroidJavaClass("android.content.Intent").GetStatic<std::string>("ACTION_SEND"),
            "android.intent.action.SEND");
  // A cleared failure also lets the next call through at once.
  AndroidJavaClass("org.example.Missing");
  AndroidBridge::ExceptionClear();
  EXPECT_FALSE(AndroidJavaClass("android.content.Intent").isNull());
  // Two, for the two lookups of the missing class. The call ignored while the first failure was
  // pending is not counted, and neither the new frame nor ExceptionClear sets the count back.
  EXPECT_EQ(AndroidBridge::failureCount(), 2);
}

TEST_F(Bridge, WrongArgumentsAndResultTypesAreFailuresToo) {
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* message;
  };
  // Most of these names exist and the mismatch lies elsewhere: in the argument types, the result
  // type, or an instance method called on a class. Methods are matched by name and argument types
  // together, so a bad argument is reported as a missing method.
  const Case cases[] = {
      {"call on null", [] { AndroidJavaObject().Call("startActivity"); },
       "java.lang.NullPointerException: startActivity called on a null object"},
      {"start with no intent",
       [] {
         // startActivity exists for an intent, but "text" makes the call look for
         // startActivity(String), which the activity does not have.
         AndroidJavaClass(AndroidBridge::kPlayerClass)
             .GetStatic<AndroidJavaObject>("currentActivity")
             .Call("startActivity", "text");
       },
       "no method startActivity(String) in class android.app.Activity"},
      {"string read as int",
       [] { AndroidJavaClass("android.content.Intent").GetStatic<int32_t>("EXTRA_TEXT"); },
       "EXTRA_TEXT gave String, not int"},
      {"activity cannot be made", [] { AndroidJavaObject("android.app.Activity"); },
       "no public constructor android.app.Activity()"},
      {"constructor overload", [] { AndroidJavaObject("android.content.Intent", 3); },
       "no constructor android.content.Intent(int)"},
      {"instance method on a class", [] { AndroidJavaClass("android.content.Intent").Call("setType", "a"); },
       "no method setType(String) in class android.content.Intent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Ends the previous case's pending failure, which would otherwise swallow this call and its
    // error line.
    world.Tick(0.1f);
    log.Clear();
    c.call();
    EXPECT_EQ(Errors(), 1);
    EXPECT_TRUE(ErrorHas(c.message)) << c.message;
  }
}

TEST_F(Bridge, AClassOfOurOwnCanBeAddedWithStaticsAndAConstructor) {
  AndroidClassDef def;
  def.name = "org.example.Counter";
  // The stored type must match the one asked for later: reading START as anything but int32_t
  // would be a failure, like the string read as int in the test above.
  def.staticFields["START"] = int32_t{5};
  // A constructor reports refusal by filling error and returning false. The size is checked before
  // args[0] is touched, so an empty argument list is refused and not read out of range.
  def.constructor = [](AndroidObjectState& made, const std::vector<AndroidValue>& args, std::string& error) {
    if (args.size() != 1 || !std::holds_alternative<int32_t>(args[0])) {
      error = "Counter(int) only";
      return false;
    }
    // Values in data belong to this one object and last between calls. The check above ensures
    // that n holds an int32_t, which the next method depends on.
    made.data["n"] = args[0];
    return true;
  };
  def.methods["next"] = [](const AndroidJavaObject& self, const std::vector<AndroidValue>&, std::string&) {
    // Taken by reference, so the increment is written back to the object's state. With START at 5
    // the first call gives 6 and the second 7; a copy would give 6 both times.
    int32_t& n = std::get<int32_t>(self.state()->data["n"]);
    return AndroidValue(++n);
  };
  def.staticMethods["twice"] = [](const AndroidJavaObject&, const std::vector<AndroidValue>& args,
                                  std::string&) { return AndroidValue(2 * std::get<int32_t>(args.at(0))); };
  // Must come before the class is first looked up, since an unknown name is a failure that would
  // block the rest of the frame.
  AndroidBridge::RegisterClass(def);
  AndroidJavaClass counterClass("org.example.Counter");
  AndroidJavaObject counter("org.example.Counter", counterClass.GetStatic<int32_t>("START"));
  EXPECT_EQ(counter.Call<int32_t>("next"), 6);
  EXPECT_EQ(counter.Call<int32_t>("next"), 7);
  // A static method can be called through an instance too. It uses its argument and not the
  // counter's state: 2 * 21 = 42, whatever n holds.
  EXPECT_EQ(counter.CallStatic<int32_t>("twice", 21), 42);
  EXPECT_EQ(Errors(), 0);
}

// ---------------------------------------------------------------- desktop share panel

Vec2 CentreOf(GameObject& g) { return g.GetComponent<RectTransform>()->GetWorldRect().Center(); }

TEST_F(Bridge, TheDesktopPanelShowsTheTextAndCopiesItToTheClipboard) {
  // Set before the share, because in headless mode the sheet makes no panel.
  Platform::SetMode(PlatformMode::Desktop);
  std::vector<std::string> clipboard;
  ShareSheet::SetClipboardWriter([&](const std::string& t) {
    clipboard.push_back(t);
    // True tells the sheet that the clipboard took the text; the next test covers false.
    return true;
  });
  Share("Hey!\nhttps://a.example/app");
  world.Tick(0.1f);
  GameObject* panel = ShareSheet::panel();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->activeInHierarchy());
  EXPECT_EQ(panel->Find("ShareText")->GetComponent<Text>()->text, "Hey!\nhttps://a.example/app");

  const Vec2 copy = CentreOf(*panel->Find("ShareCopyButton"));
  // Down and up at the same point make one click on the copy button.
  EventSystem::PointerDown(world, copy);
  EventSystem::PointerUp(world, copy);
  EXPECT_EQ(clipboard, std::vector<std::string>{"Hey!\nhttps://a.example/app"});
  // The sheet keeps its own copy of the text apart from what the writer received, so both are
  // checked.
  EXPECT_EQ(ShareSheet::clipboardText(), "Hey!\nhttps://a.example/app");
  EXPECT_TRUE(log.Contains("ShareSheet => copied to clipboard"));

  const Vec2 close = CentreOf(*panel->Find("ShareCloseButton"));
  EventSystem::PointerDown(world, close);
  EventSystem::PointerUp(world, close);
  EXPECT_FALSE(ShareSheet::panelOpen());

  // A second share opens the same panel again with the new text.
  Share("second");
  // Closing hides the panel without destroying it, so the pointer taken earlier must still be the
  // current one before it is used again. The new text is there at once, with no frame in between.
  ASSERT_EQ(ShareSheet::panel(), panel);
  EXPECT_EQ(panel->Find("ShareText")->GetComponent<Text>()->text, "second");
}

TEST_F(Bridge, AClipboardThatRefusesIsAWarningAndTheCopyIsStillKept) {
  Platform::SetMode(PlatformMode::Desktop);
  ShareSheet::SetClipboardWriter([](const std::string&) { return false; });
  Share("text");
  // Called directly, without a frame or a click on the panel, so this covers the copy step alone.
  ShareSheet::CopyToClipboard();
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "ShareSheet => the clipboard did not take the text"));
  EXPECT_EQ(ShareSheet::clipboardText(), "text");
}

}  // namespace
