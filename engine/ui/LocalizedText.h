#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

class Text;

// Keeps a text in the player's language: the English message id (with its {0}-style
// arguments, already in their text form; an argument that is a message itself, such as a
// key's name, is translated too) is looked up now and again whenever the language changes,
// so a choice in the settings applies at once.
class LocalizedText : public Component {
 public:
  std::string id;
  std::vector<std::string> args;

  // Binds `text` (on this object) to the message `id` and shows it.
  static LocalizedText& Bind(Text& text, std::string id, std::vector<std::string> args = {});
  // New arguments for the same message (a version number, a name).
  void SetArgs(std::vector<std::string> newArgs);
  void Refresh();

 protected:
  void OnDestroy() override;

 private:
  bool listening_ = false;
};

}  // namespace engine
