#pragma once
#include <string>
#include <vector>

#include "engine/ui/Graphic.h"

namespace engine {

class Camera;

// A text with embedded links: <link="identifier">shown words</link>. The markup is kept in
// `text`; the shown text drops the tags.
class LinkText : public Text {
 public:
  struct LinkInfo {
    std::string id;
    int firstChar = 0;  // in the shown text
    int length = 0;
  };
  std::string shownText() const;
  std::vector<LinkInfo> links() const;
  // Index of the link under a screen point (canvas units), or -1. With no camera the
  // screen point is the world point.
  int FindIntersectingLink(Vec3 screenPoint, const Camera* camera) const;
  std::string LinkId(int index) const;
};

// The game's name for the text-with-links lookups.
struct TMP_TextUtilities {
  static int FindIntersectingLink(const LinkText& text, Vec3 screenPoint, const Camera* camera) {
    return text.FindIntersectingLink(screenPoint, camera);
  }
};

// Text measuring, supplied by the renderer's font; a fixed-width estimate until then.
struct TextMetrics {
  // Advance width of one character at a font size, in canvas units.
  static float Advance(char c, float fontSize, bool bold);
  static float LineHeight(float fontSize);
  using AdvanceFn = float (*)(char, float, bool);
  static void SetAdvanceFunction(AdvanceFn fn);
};

}  // namespace engine
