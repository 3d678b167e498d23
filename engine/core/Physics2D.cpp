/*
 * Records which pairs of colliders are to ignore each other, in a list kept by the current world's
 * host; no collision is computed here. Pairs are raw addresses used only for comparison, and stay
 * until they are switched off or Reset clears them.
 */
#include "engine/core/Physics2D.h"

#include <algorithm>

#include "engine/core/World.h"

namespace engine {

namespace {
struct IgnoredPairs {
  std::vector<std::pair<const Collider2D*, const Collider2D*>> pairs;
};
std::vector<std::pair<const Collider2D*, const Collider2D*>>& pairs() {
  return World::CurrentHost().Get<IgnoredPairs>().pairs;
}
// Sorting by address makes (a, b) and (b, a) the same key.
auto Ordered(const Collider2D* a, const Collider2D* b) { return a < b ? std::pair{a, b} : std::pair{b, a}; }
}  // namespace

void Physics2D::IgnoreCollision(const Collider2D* a, const Collider2D* b, bool ignore) {
  auto key = Ordered(a, b);
  auto& p = pairs();
  auto it = std::find(p.begin(), p.end(), key);
  if (ignore && it == p.end()) p.push_back(key);
  if (!ignore && it != p.end()) p.erase(it);
}
bool Physics2D::GetIgnoreCollision(const Collider2D* a, const Collider2D* b) {
  auto& p = pairs();
  return std::find(p.begin(), p.end(), Ordered(a, b)) != p.end();
}
void Physics2D::Reset() { pairs().clear(); }
size_t Physics2D::ignoredPairCount() { return pairs().size(); }

}  // namespace engine
