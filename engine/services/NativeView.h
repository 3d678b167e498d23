#pragma once
#include <memory>
#include <string>

#include "engine/core/CallbackList.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/services/AdTypes.h"

namespace engine {

// A native ad drawn by the service in a box at a screen place, offset and sized in layout
// units. Made by AdService::CreateNativeView; the maker owns it and ends it with Destroy().
class NativeView : public std::enable_shared_from_this<NativeView> {
  struct Key {};

 public:
  CallbackList<> onAdLoaded;
  CallbackList<const AdError&> onAdLoadFailed;

  NativeView(Key, AdPosition position, float xOffset, float yOffset, float width, float height)
      : position_(position), offset_(xOffset, yOffset), size_(width, height) {}
  // A view dropped without Destroy() still takes its box off the screen.
  ~NativeView();
  NativeView(const NativeView&) = delete;
  NativeView& operator=(const NativeView&) = delete;

  void SetBackgroundColor(Color color);
  void SetPlacementName(const std::string& placement);
  void Load();
  void Hide();
  void Destroy();

  AdPosition position() const { return position_; }
  Vec2 offset() const { return offset_; }  // x to the right, y downwards
  Vec2 layoutSize() const { return size_; }
  Color backgroundColor() const { return background_; }
  const std::string& placementName() const { return placement_; }
  bool isLoaded() const { return loaded_; }
  bool isVisible() const { return loaded_ && wanted_ && !destroyed_; }
  bool isDestroyed() const { return destroyed_; }
  int loadRequests() const { return loadRequests_; }
  // "NativeView 360x300 at top left +(0, 0), placement test_native_placement_left, loaded"
  std::string ToString() const;

 private:
  friend class AdService;
  void FinishLoad(unsigned token);
  void Refresh();

  AdPosition position_;
  Vec2 offset_, size_;
  Color background_{1, 1, 1, 1};
  std::string placement_;
  bool loading_ = false, loaded_ = false, wanted_ = false, destroyed_ = false;
  unsigned token_ = 0;
  int loadRequests_ = 0;
  Ref<GameObject> box_;
};

}  // namespace engine
