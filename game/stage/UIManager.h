#pragma once
#include "game/foundation/SingletonBehaviour.h"

// Game-wide UI state. Set while an icon is being dragged; nothing reads it yet.
class UIManager : public SingletonBehaviour<UIManager> {
 public:
  bool IsDraggingLoopIcon = false;
};
