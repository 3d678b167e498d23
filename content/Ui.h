#pragma once
// Small builders for the scene set-up: rectangles, images, texts, buttons and sliders.
// They only make objects and set fields; they are meant to run inside a template's builder,
// where creation moments wait until the whole tree is made.
#include <string>

#include "content/art/Art.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Translations.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiBuilders.h"

namespace content::ui {

using engine::Color;
using engine::GameObject;
using engine::Vec2;

// Common anchors of the parent rectangle.
inline constexpr Vec2 kCentre{0.5f, 0.5f};
inline constexpr Vec2 kBottom{0.5f, 0};
inline constexpr Vec2 kTop{0.5f, 1};
inline constexpr Vec2 kTopLeft{0, 1};
inline constexpr Vec2 kTopRight{1, 1};
inline constexpr Vec2 kBottomLeft{0, 0};
inline constexpr Vec2 kBottomRight{1, 0};

// A child object with a rectangle of `size` whose centre sits at `position` from `anchor`.
inline engine::RectTransform& Place(GameObject& parent, const std::string& name, Vec2 anchor, Vec2 position,
                                    Vec2 size) {
  return engine::PlaceChild(parent, name, anchor, position, size);
}
// A child object that fills its parent.
inline engine::RectTransform& Fill(GameObject& parent, const std::string& name) {
  return engine::FillChild(parent, name);
}

engine::Image& AddImage(GameObject& object, engine::SpriteRef sprite, Color color = Color::White(),
                        bool raycastTarget = false);
// A plain rounded rectangle.
engine::Image& AddPlate(GameObject& object, Color color, float cornerRadius, bool raycastTarget = false);

struct TextStyle {
  float size = 40;
  Color color = Color::White();
  bool bold = false;
  engine::TextAnchor alignment = engine::TextAnchor::MiddleCenter;
  bool wrap = true;
  // The text is an English message id shown in the player's language; off for what only
  // developers read (the debug log) and for texts that are no words (numbers, names).
  bool translate = true;
  // How much smaller a text may be set to fit its box (a long translation).
  float minFontScale = 0.6f;
};
using engine::Msg;
engine::Text& AddText(GameObject& object, const std::string& text, const TextStyle& style);
engine::Text& Label(GameObject& parent, const std::string& name, Vec2 anchor, Vec2 position, Vec2 size,
                    const std::string& text, const TextStyle& style);

// The touch layout (phones and tablets): every button at least kTouchTarget canvas units
// each way, a finger's 44 CSS pixels on a landscape phone 360 pixels high. A setting of the
// world's host, set before the scene is built; builders read it from the object they build on.
inline constexpr float kTouchTarget = 132;
// And no text under 12 CSS pixels there.
inline constexpr float kTouchMinTextSize = 36;
void SetTouchLayout(engine::World& world, bool on);
bool TouchLayout(const GameObject& any);
// `size` grown to a finger's size in the touch layout of `parent`'s world.
Vec2 TouchSize(const GameObject& parent, Vec2 size);

// A round button with a symbol.
engine::Button& SymbolButton(GameObject& parent, const std::string& name, Vec2 anchor, Vec2 position,
                             Vec2 size, art::Symbol symbol, Color fill);
// A pill button with a label (and an optional symbol at its left).
engine::Button& TextButton(GameObject& parent, const std::string& name, Vec2 anchor, Vec2 position, Vec2 size,
                           const std::string& text, Color fill, float fontSize = 44, bool translate = true);

// A horizontal slider with a track, a fill and a knob; the value is set without notifying.
engine::Slider& MakeSlider(GameObject& parent, const std::string& name, Vec2 anchor, Vec2 position, Vec2 size,
                           float minValue, float maxValue, bool wholeNumbers, float value, Color fill);

}  // namespace content::ui
