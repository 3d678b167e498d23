/*
 * Moves, scales or repositions objects over time. MoveTo, ScaleTo and AnchorPosTo take the
 * target's present value as the start and pass a Running record to Start, which stores it in a
 * TweenRunner on the target's object, added when first needed. The runner's Update then adds the
 * frame time, eases the fraction done and writes the result through Set, until the end value is
 * written and the record is dropped.
 */
#include "engine/anim/Tween.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {

enum class Kind { Move, Scale, AnchorPos };

struct Running {
  int id;
  Kind kind;
  Vec3 from, to;
  float duration;
  float elapsed;
  bool snapping;
  Ease ease;
  unsigned long long startFrame;  // begins advancing the frame after it was made
  Ref<RectTransform> rect;        // for anchored moves
};

Vec3 Snap(Vec3 v) { return {std::round(v.x), std::round(v.y), std::round(v.z)}; }

// Advances the tweens of its object each frame; being a component on the target's object,
// it and its tweens go when the object goes.
class TweenRunner final : public Component {
 public:
  std::vector<Running> tweens;

  static void Set(GameObject& g, const Running& r, Vec3 v) {
    if (r.snapping) v = Snap(v);
    switch (r.kind) {
      case Kind::Move: g.transform().setPosition(v); break;
      case Kind::Scale: g.transform().setLocalScale(v); break;
      case Kind::AnchorPos:
        if (RectTransform* rt = r.rect.get()) rt->setAnchoredPosition(v.xy());
        break;
    }
  }

 protected:
  void Update() override {
    World& w = gameObject().world();
    const float dt = w.deltaTime();
    for (Running& r : tweens) {
      // Without this, a new tween would advance in its first frame or not, depending on whether
      // this Update ran before or after the call that made it.
      if (r.startFrame >= w.frameCount()) continue;
      if (r.kind == Kind::AnchorPos && !r.rect) {
        r.id = 0;  // its rectangle is gone
        continue;
      }
      r.elapsed += dt;
      if (r.elapsed >= r.duration) {
        // Writes the target itself, so the end is exact even when the last frame overshoots, say
        // 0.31 s elapsed of 0.3.
        Set(gameObject(), r, r.to);
        r.id = 0;
      } else {
        Set(gameObject(), r, Lerp(r.from, r.to, Tween::Evaluate(r.ease, r.elapsed / r.duration)));
      }
    }
    // Finished tweens are only marked with id 0 above, since erasing inside the loop would
    // invalidate its iterators.
    std::erase_if(tweens, [](const Running& r) { return r.id == 0; });
  }
};

struct TweenIds {
  int last = 0;
};
int NextId(World& w) {
  int& next = w.host().Get<TweenIds>().last;
  if (++next <= 0) next = 1;  // never 0, the "no tween" id
  return next;
}

TweenHandle Start(GameObject& g, Running r) {
  r.id = NextId(g.world());
  TweenRunner* runner = g.GetComponent<TweenRunner>();
  // the same kind of move on the same target: the new one takes over
  if (runner) std::erase_if(runner->tweens, [&](const Running& o) { return o.kind == r.kind; });
  // Comes after the takeover, so an instant change also ends a running tween that would overwrite
  // it on the next Update.
  if (r.duration <= 0) {
    TweenRunner::Set(g, r, r.to);
    return {r.id};
  }
  if (!runner) runner = &g.AddComponent<TweenRunner>();
  r.startFrame = g.world().frameCount();
  runner->tweens.push_back(r);
  return {r.id};
}

}  // namespace

TweenHandle Tween::MoveTo(Transform& target, Vec3 to, float duration, bool snapping, Ease ease) {
  return Start(target.gameObject(),
               {0, Kind::Move, target.position(), to, duration, 0, snapping, ease, 0, nullptr});
}

TweenHandle Tween::ScaleTo(Transform& target, float to, float duration, Ease ease) {
  return Start(target.gameObject(),
               {0, Kind::Scale, target.localScale(), Vec3(to, to, to), duration, 0, false, ease, 0, nullptr});
}

TweenHandle Tween::AnchorPosTo(RectTransform& target, Vec2 to, float duration, bool snapping, Ease ease) {
  return Start(target.gameObject(), {0, Kind::AnchorPos, Vec3(target.anchoredPosition(), 0), Vec3(to, 0), duration,
                                     0, snapping, ease, 0, &target});
}

// The object stays where the last write left it, and the emptied runner is kept for the next
// tween.
void Tween::Kill(GameObject& target) {
  if (auto* runner = target.GetComponent<TweenRunner>()) runner->tweens.clear();
}

int Tween::ActiveCount(const GameObject& target) {
  auto* runner = target.GetComponent<TweenRunner>();
  return runner ? static_cast<int>(runner->tweens.size()) : 0;
}

float Tween::Evaluate(Ease ease, float t) {
  t = Clamp01(t);
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::OutQuad: return t * (2 - t);
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - (-2 * t + 2) * (-2 * t + 2) / 2;
    // Passes 1 before settling: t = 0.5 gives about 1.09, while 0 and 1 still map to 0 and 1.
    case Ease::OutBack: {
      constexpr float c1 = 1.70158f, c3 = c1 + 1;
      float u = t - 1;
      return 1 + c3 * u * u * u + c1 * u * u;
    }
  }
  return t;
}

}  // namespace engine
