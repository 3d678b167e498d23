#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Math.h"

namespace engine {

class DrawList;
class GameObject;

// What a painter gets to draw an image: where, in which tint, how full, and for whom.
struct SpritePaint {
  Rect rect;              // world (canvas) units
  Color color;            // the image's colour
  float fillAmount = 1;   // 0..1 for filled images
  const GameObject* object = nullptr;
  double time = 0;        // game time, for animated art
};

// A picture. Pictures are drawn by code: `paint` fills the draw list; an empty painter
// draws a plain rectangle in the image's colour.
// A still picture depends on its size and tint only (not on time or its object), so the
// renderer may draw it once into a texture and reuse it while it rests; `animate`, when set,
// is painted over it every frame (twinkles, drifting bubbles).
// A stretching still picture squashes and stretches with its rect (a bounce on the beat):
// the renderer may show the picture it baked at rest scaled to the rect instead of painting
// it anew at every size.
struct Sprite {
  std::string name;
  std::function<void(DrawList&, const SpritePaint&)> paint;
  bool still = false;
  std::function<void(DrawList&, const SpritePaint&)> animate;
  bool stretches = false;
};
using SpriteRef = std::shared_ptr<const Sprite>;

inline SpriteRef MakeSprite(std::string name, std::function<void(DrawList&, const SpritePaint&)> paint) {
  return std::make_shared<const Sprite>(Sprite{std::move(name), std::move(paint), false, {}, false});
}

inline SpriteRef MakeStillSprite(std::string name, std::function<void(DrawList&, const SpritePaint&)> paint,
                                 std::function<void(DrawList&, const SpritePaint&)> animate = {}) {
  return std::make_shared<const Sprite>(Sprite{std::move(name), std::move(paint), true, std::move(animate)});
}

inline SpriteRef MakeStretchingSprite(std::string name, std::function<void(DrawList&, const SpritePaint&)> paint,
                                      std::function<void(DrawList&, const SpritePaint&)> animate = {}) {
  return std::make_shared<const Sprite>(Sprite{std::move(name), std::move(paint), true, std::move(animate), true});
}

}  // namespace engine
