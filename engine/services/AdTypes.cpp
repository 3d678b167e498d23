/*
 * Gives ad errors, banner sizes and screen positions their readable text forms.
 */
#include "engine/services/AdTypes.h"

namespace engine {

std::string AdError::ToString() const {
  return "AdError(code " + std::to_string(code) + "): " + (message.empty() ? std::string("none") : message);
}

const char* BannerSizeName(BannerSize size) {
  switch (size) {
    case BannerSize::Standard: return "Standard";
    case BannerSize::Large: return "Large";
    case BannerSize::IABMediumRectangle: return "IABMediumRectangle";
    case BannerSize::Smart: return "Smart";
    case BannerSize::Adaptive: return "Adaptive";
  }
  // Reached only by a value outside the enumerators, since each of the five returns above.
  return "Unknown";
}

std::string ToString(AdPosition p) {
  // Whatever is neither edge reads as center, so the default position gives "top center".
  const char* v = p.vertical == AdVertical::Top ? "top" : p.vertical == AdVertical::Bottom ? "bottom" : "center";
  const char* h = p.horizontal == AdHorizontal::Left ? "left" : p.horizontal == AdHorizontal::Right ? "right" : "center";
  return std::string(v) + " " + h;
}

}  // namespace engine
