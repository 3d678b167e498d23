#pragma once
// Small builders for the platform's own overlays (share panel, review dialog): plain
// rectangles, texts and labelled buttons under a top canvas of their own.
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LocalizedText.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiBuilders.h"

namespace engine::overlay {

// The overlay's own top canvas, made on first use and kept across scene loads; `kept` holds
// it between calls. Null when no world exists yet.
inline GameObject* KeptCanvas(Ref<GameObject>& kept, const char* name, int sortingOrder) {
  GameObject* root = kept.get();
  if (root && !root->markedForDestroy()) return root;
  if (!World::HasCurrent()) return nullptr;
  World& w = World::Current();
  root = &Canvas::Create(w, name, sortingOrder).gameObject();
  w.DontDestroyOnLoad(*root);
  kept = root;
  return root;
}

// A child that fills its parent.
inline GameObject& AddFill(GameObject& parent, const char* name, Color color) {
  GameObject& g = FillChild(parent, name).gameObject();
  auto& img = g.AddComponent<Image>();
  img.color = color;  // takes the pointer, so nothing below is reached while it shows
  return g;
}

inline GameObject& AddBox(GameObject& parent, const char* name, Vec2 size, Vec2 position, Color color,
                          float cornerRadius = 24) {
  GameObject& g = PlaceChild(parent, name, {0.5f, 0.5f}, position, size).gameObject();
  auto& img = g.AddComponent<Image>();
  img.color = color;
  img.cornerRadius = cornerRadius;
  return g;
}

inline Text& AddText(GameObject& parent, const char* name, Vec2 size, Vec2 position, float fontSize,
                     Color color, const std::string& text = {}) {
  GameObject& g = PlaceChild(parent, name, {0.5f, 0.5f}, position, size).gameObject();
  auto& t = g.AddComponent<Text>();
  t.fontSize = fontSize;
  t.color = color;
  t.minFontScale = 0.6f;  // a long translation is set smaller before it overflows
  // A given text is an English message id, shown in the player's language and following it.
  if (!text.empty()) LocalizedText::Bind(t, text);
  return t;
}

inline Button& AddButton(GameObject& parent, const char* name, Vec2 size, Vec2 position,
                         const std::string& label, Color color = {0.92f, 0.92f, 0.95f, 1}) {
  GameObject& g = AddBox(parent, name, size, position, color, 16);
  auto& b = g.AddComponent<Button>();
  Text& t = AddText(g, "Label", size, {0, 0}, 40, {0.1f, 0.1f, 0.12f, 1}, label);
  t.bold = true;
  return b;
}

}  // namespace engine::overlay
