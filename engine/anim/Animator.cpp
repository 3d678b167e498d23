#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/World.h"
#include "engine/ui/Graphic.h"

namespace engine {

namespace {
constexpr float kPi = 3.14159265358979f;

double Now(const Component& c) { return c.gameObject().world().time(); }

// Scale clips multiply a remembered base scale and put it back at the end. If something
// else (a tween, the game) sets the scale meanwhile, that value becomes the new base, so
// the clip never undoes another writer. A clip may be bound on several objects: one
// entry per object.
struct ScaleClipState {
  struct Entry {
    Ref<GameObject> object;
    Vec3 base;
    Vec3 written;
  };
  std::vector<Entry> entries;

  void Apply(GameObject& g, float t, Vec3 factor) {
    Transform& tr = g.transform();
    Vec3 current = tr.localScale();
    auto it = std::find_if(entries.begin(), entries.end(), [&g](const Entry& e) { return e.object.get() == &g; });
    if (it == entries.end()) {
      std::erase_if(entries, [](const Entry& e) { return !e.object; });
      entries.push_back({&g, current, current});
      it = entries.end() - 1;
    } else if (!(current == it->written)) {
      it->base = current;
    }
    if (t >= 1) {
      tr.setLocalScale(it->base);
      entries.erase(it);
      return;
    }
    Vec3 s = it->base.Scaled(factor);
    tr.setLocalScale(s);
    it->written = s;
  }
};
}  // namespace

void Animator::SetTrigger(const std::string& name) {
  double now = Now(*this);
  triggers_[name] = true;
  lastTrigger_[name] = now;
  history_.push_back({"trigger:" + name, now});
}

void Animator::ResetTrigger(const std::string& name) {
  auto it = triggers_.find(name);
  if (it == triggers_.end() || !it->second) return;  // nothing changes
  it->second = false;
  history_.push_back({"reset:" + name, Now(*this)});
}

bool Animator::GetTrigger(const std::string& name) const {
  auto it = triggers_.find(name);
  return it != triggers_.end() && it->second;
}

void Animator::SetBool(const std::string& name, bool value) {
  auto it = bools_.find(name);
  if (it != bools_.end() && it->second == value) return;
  bools_[name] = value;
  history_.push_back({"bool:" + name + (value ? "=true" : "=false"), Now(*this)});
}

bool Animator::GetBool(const std::string& name) const {
  auto it = bools_.find(name);
  return it != bools_.end() && it->second;
}

double Animator::LastTriggerTime(const std::string& name) const {
  auto it = lastTrigger_.find(name);
  return it == lastTrigger_.end() ? -1.0 : it->second;
}

void Animator::BindClip(const std::string& trigger, Clip clip) {
  auto it = clips_.find(trigger);
  if (it != clips_.end()) {
    // The old clip may be playing: stop it before its storage is reused.
    std::erase_if(playing_, [&](const Playing& p) { return p.clip == &it->second; });
    it->second = std::move(clip);
  } else {
    clips_.emplace(trigger, std::move(clip));
  }
}

void Animator::Update() {
  double now = Now(*this);
  for (auto& entry : clips_) {
    auto t = triggers_.find(entry.first);
    if (t == triggers_.end() || !t->second) continue;
    t->second = false;  // the clip consumes its trigger
    const Clip* clip = &entry.second;
    auto p = std::find_if(playing_.begin(), playing_.end(), [clip](const Playing& q) { return q.clip == clip; });
    if (p != playing_.end())
      p->start = now;  // set again while playing: start over
    else
      playing_.push_back({clip, now});
  }
  for (size_t i = 0; i < playing_.size(); ++i) {
    Playing p = playing_[i];
    float t = p.clip->duration > 0 ? static_cast<float>((now - p.start) / p.clip->duration) : 1.f;
    t = Clamp01(t);
    if (p.clip->apply) p.clip->apply(gameObject(), t);
    if (t >= 1) playing_[i].clip = nullptr;
  }
  std::erase_if(playing_, [](const Playing& p) { return p.clip == nullptr; });
}

Animator::Clip Animator::Pop(float peakScale, float duration) {
  auto state = std::make_shared<ScaleClipState>();
  return {duration, [state, peakScale](GameObject& g, float t) {
            float f = 1 + (peakScale - 1) * std::sin(kPi * t);
            state->Apply(g, t, {f, f, 1});
          }};
}

Animator::Clip Animator::Bounce(float squash, float duration) {
  auto state = std::make_shared<ScaleClipState>();
  return {duration, [state, squash](GameObject& g, float t) {
            // wide then tall, dying out
            float s = squash * std::sin(2 * kPi * t) * (1 - t);
            state->Apply(g, t, {1 + s, 1 - s, 1});
          }};
}

namespace {
struct FadeState {
  struct Faded {
    Ref<Graphic> graphic;
    float startAlpha;
  };
  struct Entry {
    Ref<GameObject> object;
    std::vector<Faded> graphics;
  };
  std::vector<Entry> entries;
  std::vector<Graphic*> scratch;
};
}  // namespace

Animator::Clip Animator::FadeOut(float duration) {
  auto state = std::make_shared<FadeState>();
  return {duration, [state](GameObject& g, float t) {
            auto it = std::find_if(state->entries.begin(), state->entries.end(),
                                   [&g](const FadeState::Entry& e) { return e.object.get() == &g; });
            if (it == state->entries.end()) {
              std::erase_if(state->entries, [](const FadeState::Entry& e) { return !e.object; });
              FadeState::Entry e{&g, {}};
              state->scratch.clear();
              g.GetComponentsInChildren(state->scratch, true);
              for (Graphic* gr : state->scratch) e.graphics.push_back({gr, gr->color.a});
              state->entries.push_back(std::move(e));
              it = state->entries.end() - 1;
            }
            if (t < 1) {
              for (auto& f : it->graphics)
                if (Graphic* gr = f.graphic.get()) gr->color.a = f.startAlpha * (1 - t);
              return;
            }
            // the end: everything under the object is clear, graphics added meanwhile too
            state->scratch.clear();
            g.GetComponentsInChildren(state->scratch, true);
            for (Graphic* gr : state->scratch) gr->color.a = 0;
            state->entries.erase(it);
          }};
}

}  // namespace engine
