#include "engine/platform/ShareSheet.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/OverlayUi.h"
#include "engine/platform/Platform.h"
#include "engine/ui/Canvas.h"

namespace engine {

namespace {

struct ShareState {
  int count = 0;
  std::string last;
  std::string clipboard;
  ShareSheet::ClipboardWriter writer;
  ShareSheet::Sharer sharer;
  Ref<GameObject> canvas;
  Ref<GameObject> panel;
  Ref<Text> text;
  Ref<Text> copyLabel;
};

ShareState& S() { return World::CurrentHost().Get<ShareState>(); }

GameObject* BuildPanel() {
  ShareState& s = S();
  if (GameObject* p = s.panel.get(); p && !p->markedForDestroy()) return p;
  GameObject* root = overlay::KeptCanvas(s.canvas, "ShareSheet", ShareSheet::kCanvasSortingOrder);
  if (!root) return nullptr;
  GameObject& panel = overlay::AddFill(*root, "SharePanel", {0, 0, 0, 0.55f});
  GameObject& box = overlay::AddBox(panel, "ShareBox", {1100, 560}, {0, 0}, {0.97f, 0.97f, 0.99f, 1});
  Text& title =
      overlay::AddText(box, "ShareTitle", {1000, 80}, {0, 210}, 52, {0.1f, 0.1f, 0.12f, 1}, "Share");
  title.bold = true;
  s.text = &overlay::AddText(box, "ShareText", {1000, 220}, {0, 40}, 38, {0.15f, 0.15f, 0.2f, 1});
  Button& copy = overlay::AddButton(box, "ShareCopyButton", {420, 110}, {-230, -190}, "Copy to clipboard",
                                    {0.55f, 0.8f, 1, 1});
  copy.onClick.AddListener([] { ShareSheet::CopyToClipboard(); });
  s.copyLabel = copy.gameObject().Find("Label")->GetComponent<Text>();
  Button& close = overlay::AddButton(box, "ShareCloseButton", {300, 110}, {250, -190}, "Close");
  close.onClick.AddListener([] { ShareSheet::ClosePanel(); });
  s.panel = &panel;
  return &panel;
}

}  // namespace

void ShareSheet::Share(const std::string& text) {
  ShareState& s = S();
  ++s.count;
  s.last = text;
  Log("ShareSheet => share text/plain: " + text);
  if (s.sharer) {
    s.sharer(text);
    return;
  }
  if (!Platform::desktop()) return;
  if (GameObject* panel = BuildPanel()) {
    if (Text* t = s.text.get()) t->text = text;
    if (Text* l = s.copyLabel.get()) l->text = "Copy to clipboard";
    panel->SetActive(true);
  }
}

int ShareSheet::shareCount() { return S().count; }
const std::string& ShareSheet::lastSharedText() { return S().last; }

bool ShareSheet::panelOpen() {
  GameObject* p = S().panel.get();
  return p && !p->markedForDestroy() && p->activeSelf();
}

GameObject* ShareSheet::panel() { return panelOpen() ? S().panel.get() : nullptr; }

void ShareSheet::ClosePanel() {
  if (GameObject* p = S().panel.get()) p->SetActive(false);
}

void ShareSheet::CopyToClipboard() {
  ShareState& s = S();
  s.clipboard = s.last;
  bool ok = true;
  if (s.writer) ok = s.writer(s.last);
  if (ok)
    Log("ShareSheet => copied to clipboard");
  else
    LogWarning("ShareSheet => the clipboard did not take the text");
  if (Text* l = s.copyLabel.get()) l->text = ok ? "Copied" : "Copy failed";
}

void ShareSheet::SetSharer(Sharer sharer) { S().sharer = std::move(sharer); }
void ShareSheet::SetClipboardWriter(ClipboardWriter writer) { S().writer = std::move(writer); }
const std::string& ShareSheet::clipboardText() { return S().clipboard; }

void ShareSheet::ResetForTests() {
  ShareState& s = S();
  if (GameObject* g = s.canvas.get(); g && !g->markedForDestroy()) g->world().Destroy(g);
  s = ShareState{};
}

}  // namespace engine
