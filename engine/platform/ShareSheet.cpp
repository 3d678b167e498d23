/*
 * Records shared text and, when no sharer is installed and the platform is the desktop, shows it
 * in a panel. BuildPanel keeps references to the parts that change, so later shares only refill a
 * panel that still exists. The buttons call back into CopyToClipboard and ClosePanel, which work
 * on the same per-host state. CopyToClipboard takes the last shared text from that state, not from
 * the panel.
 */
#include "engine/platform/ShareSheet.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/OverlayUi.h"
#include "engine/platform/Platform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/KeyboardNavigation.h"

#include <array>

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
  std::array<Ref<Text>, 3> lines;
  Ref<GameObject> closeButton;
};

ShareState& S() { return World::CurrentHost().Get<ShareState>(); }

// The game's look: a dimmed backdrop, a deep purple framed box, white words, pill buttons.
const Color kBackdrop{0.05f, 0.03f, 0.12f, 0.6f};
const Color kRim{1, 1, 1, 0.55f};
const Color kFill{46 / 255.f, 36 / 255.f, 84 / 255.f, 1};
const Color kCopy{77 / 255.f, 150 / 255.f, 1, 1};
const Color kClose{120 / 255.f, 110 / 255.f, 150 / 255.f, 1};
const Color kWords{1, 1, 1, 0.92f};
const Color kLine{1, 236 / 255.f, 110 / 255.f, 1};
// Must not exceed the size of ShareState::lines, which BuildPanel indexes up to this count.
constexpr int kMaxLines = 3;
constexpr float kLineHeight = 56;

Button& PillButton(GameObject& parent, const char* name, Vec2 size, Vec2 position, const std::string& label,
                   Color fill) {
  Button& b = overlay::AddButton(parent, name, size, position, label, fill);
  // Half the height rounds the ends fully: a button 110 high gets a radius of 55.
  b.gameObject().GetComponent<Image>()->cornerRadius = size.y / 2;
  if (GameObject* l = b.gameObject().Find("Label"))
    if (auto* t = l->GetComponent<Text>()) t->color = {1, 1, 1, 1};
  return b;
}

GameObject* BuildPanel() {
  ShareState& s = S();
  // A panel marked for destruction is on its way out, so it is not reused and a new one is built.
  if (GameObject* p = s.panel.get(); p && !p->markedForDestroy()) return p;
  GameObject* root = overlay::KeptCanvas(s.canvas, "ShareSheet", ShareSheet::kCanvasSortingOrder);
  if (!root) return nullptr;
  GameObject& panel = overlay::AddFill(*root, "SharePanel", kBackdrop);
  // The rim is 12 units wider and higher than the box on the same centre, so 6 units of it show on
  // each side.
  GameObject& rim = overlay::AddBox(panel, "ShareRim", {1112, 652}, {0, 0}, kRim, 34);
  rim.GetComponent<Image>()->raycastTarget = false;
  GameObject& box = overlay::AddBox(panel, "ShareBox", {1100, 640}, {0, 0}, kFill, 30);
  Text& title = overlay::AddText(box, "ShareTitle", {1000, 80}, {0, 240}, 60, {1, 1, 1, 1}, "Share Glimbo");
  title.bold = true;
  s.text = &overlay::AddText(box, "ShareText", {1000, 110}, {0, 150}, 38, kWords);
  // Further lines a share can carry (a code to type in, say), each a row of its own.
  for (int i = 0; i < kMaxLines; ++i) {
    // Rows sit at 70, 14 and -42; at 48 high on a step of 56 they leave gaps of 8.
    Text& line = overlay::AddText(box, ("ShareLine " + std::to_string(i + 1)).c_str(), {1000, kLineHeight - 8},
                                  {0, 70 - kLineHeight * static_cast<float>(i)}, 38, kLine);
    line.bold = true;
    line.wrap = false;
    s.lines[static_cast<size_t>(i)] = &line;
  }
  // Above the middle's lower band, where notices ("Copied") appear.
  Button& copy = PillButton(box, "ShareCopyButton", {440, 110}, {-200, -160}, "Copy to clipboard", kCopy);
  copy.onClick.AddListener([] { ShareSheet::CopyToClipboard(); });
  s.copyLabel = copy.gameObject().Find("Label")->GetComponent<Text>();
  Button& close = PillButton(box, "ShareCloseButton", {300, 110}, {250, -160}, "Close", kClose);
  close.onClick.AddListener([] { ShareSheet::ClosePanel(); });
  s.closeButton = &close.gameObject();
  s.panel = &panel;
  return &panel;
}

}  // namespace

void ShareSheet::Share(const std::string& text, const std::vector<std::string>& lines) {
  ShareState& s = S();
  ++s.count;
  s.last = text;
  Log("ShareSheet => share text/plain: " + text);
  // A sharer gets the text alone and ends the share here, so the panel is not opened even on the
  // desktop.
  if (s.sharer) {
    s.sharer(text);
    return;
  }
  if (!Platform::desktop()) return;
  if (GameObject* panel = BuildPanel()) {
    if (Text* t = s.text.get()) t->text = text;
    // Rows without a line are blanked, or text from an earlier share would stay. With one line
    // given, rows two and three become empty; a fourth line would be dropped.
    for (size_t i = 0; i < s.lines.size(); ++i)
      if (Text* l = s.lines[i].get()) l->text = i < lines.size() ? lines[i] : std::string();
    // The panel is reused, so the button may still read "Copied" or "Copy failed" from last time.
    if (Text* l = s.copyLabel.get()) l->text = "Copy to clipboard";
    panel->SetActive(true);
    KeyboardNavigation::OpenScope(*panel, s.closeButton.get());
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
  if (GameObject* p = S().panel.get()) {
    p->SetActive(false);
    KeyboardNavigation::CloseScope(*p);
  }
}

void ShareSheet::CopyToClipboard() {
  ShareState& s = S();
  s.clipboard = s.last;
  bool ok = true;
  // Without a writer ok stays true and the kept copy counts as success.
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
  // The canvas has to go while its reference is still held; the assignment after it drops that
  // reference along with the sharer and the writer.
  if (GameObject* g = s.canvas.get(); g && !g->markedForDestroy()) g->world().Destroy(g);
  s = ShareState{};
}

}  // namespace engine
