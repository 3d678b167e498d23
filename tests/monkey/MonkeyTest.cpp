// A player who presses anything: seeded random clicks, drags, slider pulls, taps, keys and
// waits over the whole game, every stage and panel, checking that nothing piles up and that
// every error line is one the game's rules call for.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <set>

#include <unistd.h>

#include "tests/scene/SceneFixture.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "game/stage/IdleGuy.h"
#include "game/stage/LoopIcon.h"
#include "game/stage/Stage.h"

using namespace scene_test;

namespace {

// Resident memory in MiB.
double ResidentMiB() {
  // The second number in statm is the resident set, counted in pages, so it is multiplied by the
  // page size. If the file can't be opened or parsed the result is 0.
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1 << 20);
}

#ifdef __SANITIZE_ADDRESS__
constexpr double kMemoryGrowthMiB = 512;  // freed memory waits in the sanitizer's quarantine
#else
// Growth is measured from the end of the first game-minute, so what the start loads doesn't count
// against this limit.
constexpr double kMemoryGrowthMiB = 64;
#endif

// An unset or empty variable gives the fallback. Text that is no number reads as 0, because that
// is what atof returns.
double EnvNumber(const char* name, double fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atof(v) : fallback;
}

// Collects from all roots first and filters afterwards. The pointers belong to the world, so use
// them before running more frames, which may destroy what they point at.
template <class T>
std::vector<T*> ShownComponents(const engine::World& world) {
  std::vector<T*> all, shown;
  for (auto& r : world.roots()) r->GetComponentsInChildren(all);
  for (T* c : all)
    if (c->gameObject().activeInHierarchy() && c->enabled()) shown.push_back(c);
  return shown;
}

// Counts the object itself and everything below it, active or not: a root with two children, one
// of which has a child, gives 4.
size_t CountObjects(const engine::GameObject& g) {
  size_t n = 1;
  for (auto& c : g.children()) n += CountObjects(*c);
  return n;
}

struct Monkey : SceneTest {
  // Every choice the monkey makes is drawn from this one generator, so adding, removing or
  // reordering a draw changes the whole run that follows for a given seed.
  std::mt19937 rng;
  std::set<int> stagesPlayed;
  std::map<std::string, int> clicked;
  size_t maxObjects = 0, maxSources = 0, maxRoutines = 0;

  // Gives 0 to n - 1 and needs n of at least 1, which is why callers check a list for emptiness
  // before rolling an index.
  int Roll(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  float Uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); }

  engine::Vec2 CentreOf(const engine::Component& c) {
    auto* rt = c.gameObject().GetComponent<engine::RectTransform>();
    return rt ? rt->GetWorldRect().Center() : engine::Vec2{};
  }
  void Tap(engine::Vec2 p) {
    engine::EventSystem::PointerMove(*world, p);
    engine::EventSystem::PointerDown(*world, p);
    // The pointer stays down for one to three frames, so the press and the release are never
    // handled in the same frame.
    Frames(1 + Roll(3));
    engine::EventSystem::PointerUp(*world, p);
    Frames(1);
  }

  void Act() {
    // One roll of 100 picks the action by rising limits: 30 in 100 a button, 32 a sound, 8 a
    // slider, 12 a tap or swipe, 3 a key and 15 a wait.
    const int what = Roll(100);
    if (what < 30) {  // a button, any button on screen
      auto buttons = ShownComponents<engine::Button>(*world);
      if (!buttons.empty()) {
        engine::Button* b = buttons[Roll(static_cast<int>(buttons.size()))];
        const std::string& name = b->gameObject().name();
        ++clicked[name];
        // "Stage3Button" has 12 characters with the digit at index 5, so this reads stage numbers
        // of one digit only.
        if (name.rfind("Stage", 0) == 0 && name.size() == 12) stagesPlayed.insert(name[5] - '0');
        Tap(CentreOf(*b));
      }
    } else if (what < 62) {  // a sound onto a character
      auto icons = ShownComponents<LoopIcon>(*world);
      auto guys = ShownComponents<IdleGuy>(*world);
      if (!icons.empty() && !guys.empty())
        Carry(CentreOf(*icons[Roll(static_cast<int>(icons.size()))]), CentreOf(*guys[Roll(static_cast<int>(guys.size()))]),
              2 + Roll(12));
    } else if (what < 70) {  // a slider pulled somewhere
      auto sliders = ShownComponents<engine::Slider>(*world);
      if (!sliders.empty()) {
        engine::Slider* s = sliders[Roll(static_cast<int>(sliders.size()))];
        auto* rt = s->gameObject().GetComponent<engine::RectTransform>();
        engine::Rect r = rt->GetWorldRect();
        // The pull may end a fifth of the width past either end: a slider from x = 100 to 300 gets
        // targets from 60 to 340.
        Carry(r.Center(), {r.x + Uniform(-0.2f, 1.2f) * r.width, r.Center().y}, 1 + Roll(20));
      }
    } else if (what < 82) {  // a tap or a swipe anywhere
      // Starting points reach 50 units beyond the 1920 by 1080 canvas on each side, so presses
      // that miss everything are tried too.
      engine::Vec2 a{Uniform(-50, 1970), Uniform(-50, 1130)};
      if (Roll(2))
        Tap(a);
      else
        Carry(a, {Uniform(0, 1920), Uniform(0, 1080)}, 1 + Roll(8));
    } else if (what < 85) {
      engine::Input::PressKey(Roll(2) ? "Escape" : "Return");
      Frames(1);
      // Without this the key would still count as pressed in the frames of later actions.
      engine::Input::ClearKeys();
    } else {
      Seconds(Uniform(0.05f, what < 99 ? 1.5f : 10.f));  // listen a while
    }
  }

  void Measure() {
    size_t objects = 0;
    for (auto& r : world->roots()) objects += CountObjects(*r);
    std::vector<engine::AudioSource*> sources;
    for (auto& r : world->roots()) r->GetComponentsInChildren(sources, true);
    // Only the peaks are kept, so a pile-up that has cleared again by the end still counts.
    maxObjects = std::max(maxObjects, objects);
    maxSources = std::max(maxSources, sources.size());
    maxRoutines = std::max(maxRoutines, world->routineCount());
  }
};

TEST_F(Monkey, RandomPlayOverEveryStageAndPanelStaysBoundedAndExplained) {
  const double minutes = EnvNumber("GLIMBO_MONKEY_MINUTES", 5);
  rng.seed(static_cast<unsigned>(EnvNumber("GLIMBO_MONKEY_SEED", 1)));
  // The engine's own generator gets the same seed as the monkey's, since a run can only be
  // repeated if both start alike.
  engine::Random::InitState(static_cast<unsigned>(EnvNumber("GLIMBO_MONKEY_SEED", 1)));
  PassAgeGate();
  Frames(2);
  double nextMeasure = 0, firstMinuteMiB = 0;
  // The length is counted in the world's time, not the wall clock's.
  while (world->time() < minutes * 60) {
    Act();
    // Back to the menu now and then, so every stage gets its turn.
    if (Roll(40) == 0) {
      int stage = 1 + Roll(static_cast<int>(stages::GameStages().size()));
      if (auto* gm = GameManager::Instance()) {
        if (gm->CurrentStage() == nullptr && Shown("Stage" + std::to_string(stage) + "Button")) {
          Click("Stage" + std::to_string(stage) + "Button");
          stagesPlayed.insert(stage);
        }
      }
    }
    if (world->time() >= nextMeasure) {
      Measure();
      // The first measurement after 60 game-seconds sets the baseline, so the growth figure needs
      // a run longer than a minute.
      if (firstMinuteMiB == 0 && world->time() >= 60) firstMinuteMiB = ResidentMiB();
      // Steps by five from the last due time rather than from now, so after a long wait the next
      // passes measure until they have caught up.
      nextMeasure += 5;
    }
  }
  Measure();
  RecordProperty("game_minutes", std::to_string(world->time() / 60));
  const double growth = ResidentMiB() - firstMinuteMiB;
  std::printf("monkey: %.1f game-minutes, stages %zu, peak objects %zu, sources %zu, routines %zu, "
              "memory growth after the first minute %.1f MiB\n",
              world->time() / 60, stagesPlayed.size(), maxObjects, maxSources, maxRoutines, growth);
  EXPECT_LT(growth, kMemoryGrowthMiB);
  // Random play has to reach each stage at least once, so a very short run can fail here.
  EXPECT_EQ(stagesPlayed.size(), stages::GameStages().size());
  EXPECT_LT(maxObjects, 3000u);
  EXPECT_LT(maxSources, 200u);
  EXPECT_LT(maxRoutines, 500u);
  EXPECT_EQ(Errors(), "");
}

}  // namespace
