#pragma once
#include <memory>
#include <string>

#include "engine/core/CallbackList.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/services/AdServiceConfig.h"
#include "engine/services/AdTypes.h"

namespace engine {

// What banner and native views share: loading through the service, hiding, destroying and the
// labelled box the service draws for them at their screen place. The formats say what their
// box looks like and which config section drives them.
class AdView : public std::enable_shared_from_this<AdView> {
 public:
  CallbackList<> onAdLoaded;
  CallbackList<const AdError&> onAdLoadFailed;

  // A view dropped without Destroy() still takes its box off the screen.
  virtual ~AdView();
  AdView(const AdView&) = delete;
  AdView& operator=(const AdView&) = delete;

  // Requests an ad (again); the view appears at its place when it has loaded.
  void Load();
  void Hide();
  // Removes the view for good; its pending events are dropped.
  void Destroy();

  AdPosition position() const { return position_; }
  bool isLoaded() const { return loaded_; }
  bool isVisible() const { return loaded_ && wanted_ && !destroyed_; }
  bool isDestroyed() const { return destroyed_; }
  int loadRequests() const { return loadRequests_; }
  virtual std::string ToString() const = 0;

 protected:
  explicit AdView(AdPosition position) : position_(position) {}

  // How the box of a format is drawn.
  struct BoxLook {
    Vec2 offset;
    Vec2 layoutSize;
    Color background;
    Color text;
    std::string label;
    const char* name;
    bool clickable;
  };
  virtual BoxLook Look() const = 0;
  virtual const AdFormatBehaviour& behaviour() const = 0;
  virtual void Click() {}
  // "destroyed", "loading", "not loaded", "loaded" or "hidden"
  const char* StateText() const;
  void Refresh();  // brings the drawn box in line with the state

  bool loading_ = false, loaded_ = false, wanted_ = false, destroyed_ = false;
  unsigned token_ = 0;

 private:
  friend class AdService;
  void FinishLoad(unsigned token);

  AdPosition position_;
  int loadRequests_ = 0;
  Ref<GameObject> box_;
};

}  // namespace engine
