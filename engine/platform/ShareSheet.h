#pragma once
#include <functional>
#include <string>
#include <vector>

namespace engine {

class GameObject;

// The platform's share sheet: where a send intent of type "text/plain" ends up. Every share
// writes a log line and is kept for scripts; on the desktop it also opens a share panel in
// the game's look (its own top canvas "ShareSheet") showing the text, with a copy-to-clipboard
// button ("ShareCopyButton") and a close button ("ShareCloseButton"). The panel takes the
// keyboard focus while it is open; Escape closes it.
class ShareSheet {
 public:
  static constexpr int kCanvasSortingOrder = 30200;

  // `lines` are shown under the text, one row each (up to three), and are not shared: a code
  // to type in elsewhere, say.
  static void Share(const std::string& text, const std::vector<std::string>& lines = {});
  static int shareCount();
  static const std::string& lastSharedText();
  // A platform's own way to share (the browser's); when set it takes every share in place
  // of the desktop panel, in any mode. nullptr restores the panel.
  using Sharer = std::function<void(const std::string& text)>;
  static void SetSharer(Sharer sharer);

  // ---- the desktop panel
  static bool panelOpen();
  static void ClosePanel();
  // Puts the shown text on the clipboard through the writer the app installs (SDL's), and
  // keeps it in clipboardText(); without a writer only the kept copy is made.
  static void CopyToClipboard();
  using ClipboardWriter = std::function<bool(const std::string& text)>;
  static void SetClipboardWriter(ClipboardWriter writer);
  static const std::string& clipboardText();
  static GameObject* panel();  // the shown panel, or nullptr

  static void ResetForTests();
};

}  // namespace engine
