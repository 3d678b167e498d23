/*
 * Holds a native ad's offset, size, background and placement, and turns them into a description
 * and the box look the service draws; the setters store the new value first and then call
 * Refresh().
 */
#include "engine/services/NativeView.h"

#include "engine/core/Format.h"
#include "engine/services/AdService.h"

namespace engine {

// Sizes are cut to whole numbers, so a width of 360.9 prints as 360.
std::string NativeView::ToString() const {
  return "NativeView " + std::to_string(static_cast<int>(size_.x)) + "x" + std::to_string(static_cast<int>(size_.y)) +
         " at " + engine::ToString(position()) + " +(" + engine::ToText(offset_.x) + ", " +
         engine::ToText(offset_.y) + "), placement " + (placement_.empty() ? std::string("none") : placement_) +
         ", " + StateText();
}

void NativeView::SetBackgroundColor(Color color) {
  background_ = color;
  Refresh();
}

void NativeView::SetPlacementName(const std::string& placement) {
  placement_ = placement;
  Refresh();
}

const AdFormatBehaviour& NativeView::behaviour() const { return AdService::config().native; }

AdView::BoxLook NativeView::Look() const {
  // Dark text on light backgrounds, light text on dark ones.
  const float lum = 0.3f * background_.r + 0.59f * background_.g + 0.11f * background_.b;
  // White gives lum 1 and dark text, pure red gives 0.3 and light text; alpha plays no part.
  const Color text = lum > 0.55f ? Color{0.08f, 0.08f, 0.08f, 1} : Color{0.97f, 0.97f, 0.97f, 1};
  return {offset_,
          size_,
          background_,
          text,
          "Test native ad\nplacement: " + (placement_.empty() ? std::string("none") : placement_) + "\n" +
              AdService::FlagsText(),
          "AdNative",
          false};
}

}  // namespace engine
