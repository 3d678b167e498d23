/*
 * Builds the widgets of a scene: a child rectangle is placed first, graphics are added to its
 * object, and buttons and sliders get their reacting component on that same object. The touch
 * layout is one flag kept in the world's host. Button and slider builders read it through their
 * parent while they build, so it has to be set before them; a later change does not resize what is
 * already built. Texts go through one function that also decides whether they are bound for
 * translation.
 */
#include "content/Ui.h"

#include "engine/ui/TextLayout.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/ui/LocalizedText.h"

namespace content::ui {

using engine::RectTransform;

engine::Image& AddImage(GameObject& object, engine::SpriteRef sprite, Color color, bool raycastTarget) {
  auto& image = object.AddComponent<engine::Image>();
  image.sprite = std::move(sprite);
  image.color = color;
  image.raycastTarget = raycastTarget;
  return image;
}

engine::Image& AddPlate(GameObject& object, Color color, float cornerRadius, bool raycastTarget) {
  auto& image = object.AddComponent<engine::Image>();
  image.color = color;
  image.cornerRadius = cornerRadius;
  image.raycastTarget = raycastTarget;
  return image;
}

namespace {
// Numbers and signs ("18", "???") are no words to translate.
bool HasWords(const std::string& text) {
  // Setting bit 0x20 folds capitals onto small letters, so "Z" is tested as "z". Only ASCII
  // letters count: bytes of other UTF-8 characters stay above "z".
  for (unsigned char c : text)
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  return false;
}
}  // namespace

engine::Text& AddText(GameObject& object, const std::string& text, const TextStyle& style) {
  auto& t = object.AddComponent<engine::Text>();
  t.text = text;
  t.fontSize = style.size;
  t.color = style.color;
  t.bold = style.bold;
  t.alignment = style.alignment;
  t.wrap = style.wrap;
  t.minFontScale = style.minFontScale;
  // The text itself serves as the message id, so a bound text must be the English one.
  if (style.translate && HasWords(text)) engine::LocalizedText::Bind(t, text);
  return t;
}

engine::Text& Label(GameObject& parent, const std::string& name, Vec2 anchor, Vec2 position, Vec2 size,
                    const std::string& text, const TextStyle& style) {
  RectTransform& rt = Place(parent, name, anchor, position, size);
  return AddText(rt.gameObject(), text, style);
}

namespace {
struct TouchLayoutSetting {
  bool on = false;
};
}  // namespace

void SetTouchLayout(engine::World& world, bool on) {
  world.host().Get<TouchLayoutSetting>().on = on;
  engine::SetMinimumTextSize(world, on ? kTouchMinTextSize : 0);
}
bool TouchLayout(const GameObject& any) { return any.world().host().Get<TouchLayoutSetting>().on; }
Vec2 TouchSize(const GameObject& parent, Vec2 size) {
  if (!TouchLayout(parent)) return size;
  // Each axis grows on its own: 200 x 60 becomes 200 x 132.
  return {std::max(size.x, kTouchTarget), std::max(size.y, kTouchTarget)};
}

engine::Button& SymbolButton(GameObject& parent, const std::string& name, Vec2 anchor, Vec2 position,
                             Vec2 size, art::Symbol symbol, Color fill) {
  // The position is that of the centre, so a grown button spreads evenly to both sides and may
  // come closer to its neighbours.
  RectTransform& rt = Place(parent, name, anchor, position, TouchSize(parent, size));
  AddImage(rt.gameObject(), art::SymbolButton(symbol, fill), Color::White(), true);
  return rt.gameObject().AddComponent<engine::Button>();
}

engine::Button& TextButton(GameObject& parent, const std::string& name, Vec2 anchor, Vec2 position, Vec2 size,
                           const std::string& text, Color fill, float fontSize, bool translate) {
  RectTransform& rt = Place(parent, name, anchor, position, TouchSize(parent, size));
  AddImage(rt.gameObject(), art::Pill(fill), Color::White(), true);
  auto& button = rt.gameObject().AddComponent<engine::Button>();
  RectTransform& label = Fill(rt.gameObject(), "Label");
  // The label is 24 units narrower than the pill, which keeps its text off the round ends.
  label.sizeDelta = {-24, 0};
  TextStyle style;
  style.size = fontSize;
  style.bold = true;
  style.wrap = false;
  style.translate = translate;
  AddText(label.gameObject(), text, style);
  return button;
}

engine::Slider& MakeSlider(GameObject& parent, const std::string& name, Vec2 anchor, Vec2 position, Vec2 size,
                           float minValue, float maxValue, bool wholeNumbers, float value, Color fill) {
  // A finger gets a taller band around the track; the knob keeps its size.
  RectTransform& rt = Place(parent, name, anchor, position, {size.x, TouchSize(parent, size).y});
  GameObject& g = rt.gameObject();
  // The slider's own graphic takes the pointer over its whole width.
  AddPlate(g, Color{1, 1, 1, 0.001f}, 0, true);
  // Track, fill and knob are no raycast targets, so the pointer reaches the slider's own graphic
  // behind them.
  RectTransform& track = Place(g, "Track", kCentre, {0, 0}, {size.x, 18});
  AddPlate(track.gameObject(), Color{0.1f, 0.08f, 0.18f, 0.35f}, 9);
  // The fill and the knob are placed by the slider through their anchors.
  RectTransform& fillRect = Place(g, "Fill", {0, 0.5f}, {0, 0}, {0, 18});
  fillRect.anchorMin = {0, 0.5f};
  fillRect.anchorMax = {0, 0.5f};
  fillRect.pivot = {0, 0.5f};
  fillRect.setAnchoredPosition({0, 0});
  AddPlate(fillRect.gameObject(), fill, 9);
  // The knob is a square of the height asked for, not of the height grown for touch.
  RectTransform& knob = Place(g, "Handle", {0, 0.5f}, {0, 0}, {size.y, size.y});
  AddImage(knob.gameObject(), art::Knob(fill));

  auto& slider = g.AddComponent<engine::Slider>();
  slider.minValue = minValue;
  slider.maxValue = maxValue;
  slider.wholeNumbers = wholeNumbers;
  slider.fillRect = &fillRect;
  slider.handleRect = &knob;
  // The value goes in last, when the range, the whole-number flag and both rectangles are set.
  slider.SetValueWithoutNotify(value);
  return slider;
}

}  // namespace content::ui
