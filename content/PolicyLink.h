#pragma once
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"

namespace content {

// The About panel's link to the privacy page: its words and the page it opens both follow
// the player's language.
class PolicyLink : public engine::Component {
 public:
  std::vector<std::pair<std::string, std::string>> pages;  // language code -> address
  std::string fallbackUrl;                                 // the English page
  void Refresh();

 protected:
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace content
