#pragma once
#include <string>

#include "engine/core/Math.h"
#include "engine/services/AdTypes.h"
#include "engine/services/AdView.h"

namespace engine {

// A native ad drawn by the service in a box at a screen place, offset and sized in layout
// units. Made by AdService::CreateNativeView; the maker owns it and ends it with Destroy().
class NativeView : public AdView {
  struct Key {};

 public:
  NativeView(Key, AdPosition position, float xOffset, float yOffset, float width, float height)
      : AdView(position), offset_(xOffset, yOffset), size_(width, height) {}

  void SetBackgroundColor(Color color);
  void SetPlacementName(const std::string& placement);

  Vec2 offset() const { return offset_; }  // x to the right, y downwards
  Vec2 layoutSize() const { return size_; }
  Color backgroundColor() const { return background_; }
  const std::string& placementName() const { return placement_; }
  // "NativeView 360x300 at top left +(0, 0), placement test_native_placement_left, loaded"
  std::string ToString() const override;

 private:
  friend class AdService;
  BoxLook Look() const override;
  const AdFormatBehaviour& behaviour() const override;

  Vec2 offset_, size_;
  Color background_{1, 1, 1, 1};
  std::string placement_;
};

}  // namespace engine
