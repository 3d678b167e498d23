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
constexpr size_t kWhatRoom = 32;
constexpr size_t kParamRoom = 8;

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

const Animator::Param* Animator::FindParam(std::string_view name) const {
  for (const Param& p : params_)
    if (p.name == name) return &p;
  return nullptr;
}

Animator::Param& Animator::ParamOf(std::string_view name) {
  if (const Param* p = FindParam(name)) return const_cast<Param&>(*p);
  if (params_.empty()) params_.reserve(kParamRoom);  // a name first used in play costs nothing
  params_.push_back({std::string(name)});
  return params_.back();
}

void Animator::Record(std::string_view prefix, std::string_view name, std::string_view suffix) {
  const double now = Now(*this);
  if (historyLimit == 0) return;
  if (history_.size() >= historyLimit) {
    // Rotating swaps the kept strings: the slot at the back is reused with its buffer.
    std::rotate(history_.begin(), history_.begin() + static_cast<long>(history_.size() - historyLimit + 1),
                history_.end());
    history_.resize(historyLimit);
  } else {
    // All of the record at once, with room for the usual names: once warm, a change
    // writes into kept storage.
    if (history_.capacity() < historyLimit) {
      history_.reserve(historyLimit);
      spareTexts_.resize(historyLimit - history_.size());
      for (std::string& t : spareTexts_) t.reserve(kWhatRoom);
    }
    history_.emplace_back();
    if (!spareTexts_.empty()) {
      history_.back().what = std::move(spareTexts_.back());
      spareTexts_.pop_back();
    }
  }
  Change& c = history_.back();
  c.what.assign(prefix);
  c.what.append(name);
  c.what.append(suffix);
  c.time = now;
}

void Animator::SetTrigger(std::string_view name) {
  Param& p = ParamOf(name);
  p.trigger = true;
  p.lastTrigger = Now(*this);
  Record("trigger:", name, {});
}

void Animator::ResetTrigger(std::string_view name) {
  const Param* p = FindParam(name);
  if (!p || !p->trigger) return;  // nothing changes
  const_cast<Param*>(p)->trigger = false;
  Record("reset:", name, {});
}

bool Animator::GetTrigger(std::string_view name) const {
  const Param* p = FindParam(name);
  return p && p->trigger;
}

void Animator::SetBool(std::string_view name, bool value) {
  Param& p = ParamOf(name);
  if (p.boolSet && p.value == value) return;
  p.boolSet = true;
  p.value = value;
  Record("bool:", name, value ? "=true" : "=false");
}

bool Animator::GetBool(std::string_view name) const {
  const Param* p = FindParam(name);
  return p && p->value;
}

double Animator::LastTriggerTime(std::string_view name) const {
  const Param* p = FindParam(name);
  return p ? p->lastTrigger : -1.0;
}

void Animator::BindClip(std::string_view trigger, Clip clip) {
  const size_t param = static_cast<size_t>(&ParamOf(trigger) - params_.data());
  for (Bound& b : clips_)
    if (b.param == param) {
      // The old clip may be playing: stop it before its storage is reused.
      std::erase(playing_, param);
      b.clip = std::move(clip);
      return;
    }
  // Triggers are looked at in the order of their names.
  auto at = std::find_if(clips_.begin(), clips_.end(), [&](const Bound& b) { return params_[b.param].name > trigger; });
  clips_.insert(at, Bound{param, std::move(clip)});
}

void Animator::Update() {
  const double now = Now(*this);
  for (Bound& b : clips_) {
    Param& p = params_[b.param];
    if (!p.trigger) continue;
    p.trigger = false;  // the clip consumes its trigger
    b.start = now;      // set again while playing: start over
    if (std::find(playing_.begin(), playing_.end(), b.param) == playing_.end()) playing_.push_back(b.param);
  }
  // Clips run in the order they began; one may end and leave during the pass.
  for (size_t i = 0; i < playing_.size(); ++i) {
    auto b = std::find_if(clips_.begin(), clips_.end(), [&](const Bound& c) { return c.param == playing_[i]; });
    if (b == clips_.end()) continue;
    float t = b->clip.duration > 0 ? static_cast<float>((now - b->start) / b->clip.duration) : 1.f;
    t = Clamp01(t);
    if (b->clip.apply) b->clip.apply(gameObject(), t);
    if (t >= 1) playing_[i] = kNotPlaying;
  }
  std::erase(playing_, kNotPlaying);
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
