/*
 * Turns marked-up text into plain shown text plus a list of link ranges, and maps a screen point
 * back to one of those ranges. The lookups run the parser first, which does its work again only
 * when the source text has changed. A hit test lays out the glyphs, finds one under the point and
 * matches its character index against the ranges.
 */
#include "engine/ui/LinkText.h"

#include "engine/core/World.h"

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {
bool At(const std::string& s, size_t i, const char* what) { return s.compare(i, std::char_traits<char>::length(what), what) == 0; }

// Reads the identifier of an opening tag: the text between "<link" and ">", as ="id", ='id' or =id.
bool ReadId(const std::string& inside, std::string& id) {
  size_t i = 0;
  while (i < inside.size() && inside[i] == ' ') ++i;
  // Without the equals sign this is no link tag, and the caller then keeps the characters as
  // visible text.
  if (i >= inside.size() || inside[i] != '=') return false;
  ++i;
  while (i < inside.size() && inside[i] == ' ') ++i;
  size_t end = inside.size();
  while (end > i && inside[end - 1] == ' ') --end;
  // Quotes go only as a matching pair, so ='a' gives a, while a lone quote stays in the
  // identifier.
  if (end > i + 1 && (inside[i] == '"' || inside[i] == '\'') && inside[end - 1] == inside[i]) {
    ++i;
    --end;
  }
  id = inside.substr(i, end - i);
  return true;
}
}  // namespace

void LinkText::Parse() const {
  if (parsed_ && parsedFrom_ == text) return;
  parsed_ = true;
  parsedFrom_ = text;
  shown_.clear();
  links_.clear();
  bool open = false;
  // The length is what was shown since the link opened: Hi <link=a>you</link> gives firstChar 3
  // and length 3.
  auto close = [&] {
    if (open) links_.back().length = static_cast<int>(shown_.size()) - links_.back().firstChar;
    open = false;
  };
  for (size_t i = 0; i < text.size();) {
    if (At(text, i, "<link")) {
      size_t gt = text.find('>', i);
      std::string id;
      if (gt != std::string::npos && ReadId(text.substr(i + 5, gt - i - 5), id)) {
        close();  // links do not nest: a new one ends the previous
        links_.push_back({std::move(id), static_cast<int>(shown_.size()), 0});
        open = true;
        i = gt + 1;
        continue;
      }
    } else if (At(text, i, "</link>")) {
      // A closing tag with no open link is dropped from the shown text too.
      close();
      i += 7;
      continue;
    }
    shown_ += text[i++];
  }
  // A link left unclosed runs to the end of the text.
  close();
}

const std::string& LinkText::displayedText() const {
  Parse();
  return shown_;
}

std::string LinkText::shownText() const { return displayedText(); }

std::vector<LinkText::LinkInfo> LinkText::links() const {
  Parse();
  return links_;
}

std::string LinkText::LinkId(int index) const {
  Parse();
  if (index < 0 || index >= static_cast<int>(links_.size())) return {};
  return links_[static_cast<size_t>(index)].id;
}

int LinkText::FindIntersectingLink(Vec3 screenPoint, const Camera* camera) const {
  Parse();
  if (links_.empty()) return -1;
  Vec3 world = camera ? camera->ScreenToWorldPoint(screenPoint) : screenPoint;
  struct Scratch {
    std::vector<GlyphBox> glyphs;  // reused across calls
  };
  std::vector<GlyphBox>& glyphs = gameObject().world().host().Get<Scratch>().glyphs;
  LayoutText(*this, glyphs);
  for (const GlyphBox& g : glyphs) {
    if (!g.box.Contains(world.xy())) continue;
    for (size_t k = 0; k < links_.size(); ++k) {
      const LinkInfo& l = links_[k];
      // The range is half-open, so a link with no shown characters is never hit.
      if (g.charIndex >= l.firstChar && g.charIndex < l.firstChar + l.length) return static_cast<int>(k);
    }
  }
  return -1;
}

}  // namespace engine
