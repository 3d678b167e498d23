#pragma once
#include <string>

namespace engine {

// What a failed load or open reports: a code, a message and a text form for logs.
struct AdError {
  enum Code { None = 0, InternalError = 1, InvalidRequest = 2, NetworkError = 3, NoFill = 4,
              NotInitialized = 5, NotReady = 6, AlreadyShowing = 7 };
  int code = None;
  std::string message;

  // "AdError(code 4): No fill"; "AdError(code 0): none" for the empty error.
  std::string ToString() const;
};

// The standard banner kinds. Sizes are in layout units (see AdService::kLayoutUnit).
enum class BannerSize { Standard, Large, IABMediumRectangle, Smart, Adaptive };
const char* BannerSizeName(BannerSize size);  // "Standard", ...; "Unknown" outside the five

enum class AdHorizontal { Left, Center, Right };
enum class AdVertical { Top, Center, Bottom };

// A screen place: one vertical and one horizontal edge (or the middle).
struct AdPosition {
  AdVertical vertical = AdVertical::Top;
  AdHorizontal horizontal = AdHorizontal::Center;
  constexpr bool operator==(const AdPosition&) const = default;
};
std::string ToString(AdPosition position);  // "top center", "bottom left", ...

}  // namespace engine
