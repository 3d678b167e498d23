/*
 * Does colour arithmetic on float channels, where 1 is full, and gives each sound kind its fixed
 * colour. No helper clamps its result.
 */
#pragma once
#include "content/stages/StageDescription.h"
#include "engine/core/Math.h"

namespace art {

using engine::Color;

constexpr Color Rgb(int r, int g, int b, float a = 1) { return {r / 255.f, g / 255.f, b / 255.f, a}; }
// Blends alpha too; t outside 0 to 1 extrapolates past a or b.
inline Color Mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
inline Color Tint(Color base, Color tint) {
  return {base.r * tint.r, base.g * tint.g, base.b * tint.b, base.a * tint.a};
}
// Scales the existing alpha rather than replacing it: 0.5 on 0.5 gives 0.25.
inline Color WithAlpha(Color c, float a) { return {c.r, c.g, c.b, c.a * a}; }
inline Color Grey(Color c) {
  // The weights add up to 1, so white stays white.
  float l = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
  return {l, l, l, c.a};
}

// The five kinds of sound each get a colour and a shape, so they read without colour too.
using SoundKind = stages::SoundKind;
inline Color KindColor(SoundKind k) {
  switch (k) {
    case SoundKind::Beat:
      return Rgb(255, 94, 87);
    case SoundKind::Effect:
      return Rgb(255, 196, 61);
    case SoundKind::Melody:
      return Rgb(72, 219, 140);
    case SoundKind::Bass:
      return Rgb(77, 150, 255);
    case SoundKind::Voice:
      return Rgb(190, 110, 255);
  }
  // Reached only by a value that no case handles.
  return Color::White();
}

}  // namespace art
