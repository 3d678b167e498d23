#pragma once
// Small builders for the platform's own overlays (share panel, review dialog): plain
// rectangles, texts and labelled buttons under a top canvas of their own.
#include <string>

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine::overlay {

inline RectTransform& AddRect(GameObject& g, Vec2 anchorMin, Vec2 anchorMax, Vec2 size, Vec2 position) {
  auto& rt = g.AddComponent<RectTransform>();
  rt.anchorMin = anchorMin;
  rt.anchorMax = anchorMax;
  rt.pivot = {0.5f, 0.5f};
  rt.sizeDelta = size;
  rt.setAnchoredPosition(position);
  return rt;
}

// A child that fills its parent.
inline GameObject& AddFill(GameObject& parent, const char* name, Color color) {
  GameObject& g = parent.CreateChild(name);
  AddRect(g, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  auto& img = g.AddComponent<Image>();
  img.color = color;  // takes the pointer, so nothing below is reached while it shows
  return g;
}

inline GameObject& AddBox(GameObject& parent, const char* name, Vec2 size, Vec2 position, Color color,
                          float cornerRadius = 24) {
  GameObject& g = parent.CreateChild(name);
  AddRect(g, {0.5f, 0.5f}, {0.5f, 0.5f}, size, position);
  auto& img = g.AddComponent<Image>();
  img.color = color;
  img.cornerRadius = cornerRadius;
  return g;
}

inline Text& AddText(GameObject& parent, const char* name, Vec2 size, Vec2 position, float fontSize,
                     Color color, const std::string& text = {}) {
  GameObject& g = parent.CreateChild(name);
  AddRect(g, {0.5f, 0.5f}, {0.5f, 0.5f}, size, position);
  auto& t = g.AddComponent<Text>();
  t.fontSize = fontSize;
  t.color = color;
  t.text = text;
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
