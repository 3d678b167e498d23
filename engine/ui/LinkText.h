#pragma once
#include <string>
#include <vector>

#include "engine/ui/Graphic.h"
#include "engine/ui/TextLayout.h"  // TextMetrics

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

  const std::string& displayedText() const override;

 private:
  void Parse() const;
  // Parsed form of `text`, redone only when `text` changes (the renderer asks every frame).
  mutable std::string parsedFrom_;
  mutable std::string shown_;
  mutable std::vector<LinkInfo> links_;
  mutable bool parsed_ = false;
};

// The game's name for the text-with-links lookups.
struct LinkTextUtilities {
  static int FindIntersectingLink(const LinkText& text, Vec3 screenPoint, const Camera* camera) {
    return text.FindIntersectingLink(screenPoint, camera);
  }
};

}  // namespace engine
