#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Sprite.h"

namespace engine {

class RectTransform;

// Something drawn in a UI rectangle. Graphics with raycastTarget take the pointer.
class Graphic : public Component {
 public:
  Color color = Color::White();
  bool raycastTarget = true;
  // A state shade laid over `color` by its owner (a button's pressed or disabled look), kept
  // apart so the game's own colour and fades are never overwritten.
  Color tint = Color::White();
  // What the renderer paints: colour times tint.
  Color drawColor() const { return {color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a}; }
  RectTransform* rectTransform() const;
};

class Image : public Graphic {
 public:
  enum class Type { Simple, Filled };
  enum class FillMethod { Horizontal, Vertical, Radial360 };
  SpriteRef sprite;
  Type type = Type::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  float fillAmount() const { return fillAmount_; }
  void setFillAmount(float f) { fillAmount_ = Clamp01(f); }
  // Rounded corners for plain (sprite-less) images, in canvas units.
  float cornerRadius = 0;

 private:
  float fillAmount_ = 1;
};

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight,
                        LowerLeft, LowerCenter, LowerRight };

class Text : public Graphic {
 public:
  Text() { raycastTarget = false; }
  std::string text;
  float fontSize = 36;
  bool bold = false;
  bool wrap = true;
  TextAnchor alignment = TextAnchor::MiddleCenter;
  // A text too long for its rectangle is set smaller, down to this share of fontSize, and
  // then, if it does not wrap, wrapped at that size (translations differ in length).
  // 1: always at fontSize.
  float minFontScale = 1;
  // The characters that are drawn (a text with markup drops its tags).
  virtual const std::string& displayedText() const { return text; }

  // The size and wrapping the last fitting chose, kept while text and rectangle stay.
  // What the fitting depends on besides the shown text.
  struct FitInputs {
    float width = -1, height = -1, fontSize = 0, minFontScale = 0;
    bool bold = false, wrap = false;
    bool operator==(const FitInputs&) const = default;
  };
  struct Fit {
    std::string shown;
    FitInputs inputs;
    float size = 0;
    bool wrap = false, fits = true;
  };
  mutable Fit fit_;
};

}  // namespace engine
