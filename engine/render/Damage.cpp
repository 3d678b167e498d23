/*
 * Finds which pixels a new draw list changes by comparing it with the list of the call before.
 * Update cuts the list into parts, hashes each one and works out its pixel box, then matches these
 * against the parts remembered in last_. What finds no match in order goes through Damage into
 * boxes_, and MergeBoxes reduces those to a few that do not overlap. The new parts then replace
 * the old ones, so each Update is the baseline of the next.
 */
#include "engine/render/Damage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

namespace {

// Word-wise mixing: the whole list is hashed every frame, so bytes at a time would cost.
struct Hasher {
  uint64_t h = 0x9E3779B97F4A7C15ull;
  void Word(uint64_t w) {
    h ^= w + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h *= 0xFF51AFD7ED558CCDull;
  }
  // The raw bits are hashed, with a in the high half, so swapping the two values changes the key.
  // 0.0f and -0.0f count as different, which can only cause extra drawing.
  void Floats(float a, float b) {
    uint32_t ua, ub;
    std::memcpy(&ua, &a, 4);
    std::memcpy(&ub, &b, 4);
    Word((static_cast<uint64_t>(ua) << 32) | ub);
  }
};

bool Empty(const DamageTracker::Box& b) { return b.width <= 0 || b.height <= 0; }

DamageTracker::Box Intersect(const DamageTracker::Box& a, const DamageTracker::Box& b) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// Empty boxes are not skipped here and would stretch the result, so callers must leave them out
// first.
DamageTracker::Box Union(const DamageTracker::Box& a, const DamageTracker::Box& b) {
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

// Widened before multiplying, so a large box cannot overflow int.
int64_t Area(const DamageTracker::Box& b) { return static_cast<int64_t>(b.width) * b.height; }

// The comparisons are strict: boxes that only touch, such as x 0 to 10 and x 10 to 20, do not
// overlap and may stay separate.
bool Overlap(const DamageTracker::Box& a, const DamageTracker::Box& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool SameFit(const Canvas::Fit& a, const Canvas::Fit& b) {
  return a.scale == b.scale && a.offset.x == b.offset.x && a.offset.y == b.offset.y && a.size.x == b.size.x &&
         a.size.y == b.size.y;
}

}  // namespace

DamageTracker::Result DamageTracker::Update(const DrawList& list, const Canvas::Fit& fit) {
  boxes_.clear();
  parts_.clear();
  now_.clear();
  canvas_ = fit.CanvasPixels();
  const auto& vtx = list.vertices();
  const auto& idx = list.indices();
  const auto& starts = list.partStarts();
  const auto& cmds = list.commands();

  size_t s = 0;  // next part start
  for (uint32_t c = 0; c < cmds.size(); ++c) {
    const DrawCmd& cmd = cmds[c];
    const uint32_t end = cmd.indexOffset + cmd.indexCount;
    // The clip is part of the box, so a part hidden by its clip gets an empty box and damages
    // nothing.
    const Box clip = Intersect(fit.RectPixels(cmd.clip), canvas_);
    uint32_t first = cmd.indexOffset;
    while (s < starts.size() && starts[s] <= first) ++s;
    while (first < end) {
      const uint32_t last = (s < starts.size() && starts[s] < end) ? starts[s++] : end;
      // Two equal starts can follow each other when a part ended up without triangles; s has
      // already moved on, so the loop still advances.
      if (last == first) continue;
      uint32_t lo = UINT32_MAX, hi = 0;
      for (uint32_t k = first; k < last; ++k) {
        lo = std::min(lo, idx[k]);
        hi = std::max(hi, idx[k]);
      }
      Hasher h;
      h.Word(cmd.texture);
      h.Floats(cmd.clip.x, cmd.clip.y);
      h.Floats(cmd.clip.width, cmd.clip.height);
      // Indices are hashed relative to the lowest one, so a part keeps its key when earlier parts
      // add or drop vertices: 8, 9, 10 hashes as 0, 1, 2.
      for (uint32_t k = first; k < last; ++k) h.Word(idx[k] - lo);
      float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
      for (uint32_t v = lo; v <= hi && v < vtx.size(); ++v) {
        const DrawVert& d = vtx[v];
        h.Floats(d.pos.x, d.pos.y);
        h.Floats(d.uv.x, d.uv.y);
        uint32_t col;
        std::memcpy(&col, &d.col, 4);
        h.Word(col);
        minX = std::min(minX, d.pos.x);
        maxX = std::max(maxX, d.pos.x);
        minY = std::min(minY, d.pos.y);
        maxY = std::max(maxY, d.pos.y);
      }
      Box box{0, 0, 0, 0};
      // If no vertex was read, the minimum is still above the maximum and the box stays empty.
      if (minX <= maxX && minY <= maxY) {
        // A pixel of margin: filtering and the rasterizer's rounding reach past the vertices.
        const int x0 = static_cast<int>(std::floor(fit.offset.x + minX * fit.scale)) - 1;
        const int y0 = static_cast<int>(std::floor(fit.offset.y + minY * fit.scale)) - 1;
        const int x1 = static_cast<int>(std::ceil(fit.offset.x + maxX * fit.scale)) + 1;
        const int y1 = static_cast<int>(std::ceil(fit.offset.y + maxY * fit.scale)) + 1;
        box = Intersect({x0, y0, x1 - x0, y1 - y0}, clip);
      }
      parts_.push_back({c, first, last - first, box});
      now_.push_back({h.h, static_cast<uint32_t>(now_.size()), box});
      first = last;
    }
  }

  full_ = !valid_ || !SameFit(fit, fit_);
  if (!full_) {
    // Parts kept from the last frame in the same order need nothing; everything else
    // damages where it was and where it is.
    used_.assign(last_.size(), 0);
    int64_t lastOrder = -1;
    // now_ is still in draw order here, which the lastOrder test relies on, while last_ is sorted
    // by key for the search. If A, B becomes B, A, then B matches order 1, and A, found at order
    // 0, is damaged.
    for (const Seen& n : now_) {
      auto it = std::lower_bound(last_.begin(), last_.end(), n.key,
                                 [](const Seen& a, uint64_t key) { return a.key < key; });
      size_t pick = SIZE_MAX;
      for (; it != last_.end() && it->key == n.key; ++it) {
        const size_t j = static_cast<size_t>(it - last_.begin());
        if (used_[j]) continue;
        if (pick == SIZE_MAX) pick = j;
        if (static_cast<int64_t>(it->order) > lastOrder) {
          pick = j;
          break;
        }
      }
      if (pick != SIZE_MAX && static_cast<int64_t>(last_[pick].order) > lastOrder) {
        used_[pick] = 1;
        lastOrder = last_[pick].order;
        continue;
      }
      // Equal key and equal fit mean the old box equals the new one, so the old entry is marked
      // used and the area is added once.
      if (pick != SIZE_MAX) used_[pick] = 1;
      Damage(n.box);
    }
    for (size_t j = 0; j < last_.size(); ++j)
      if (!used_[j]) Damage(last_[j].box);
    MergeBoxes();
    // The merged boxes share no pixels, so their areas can be summed. With a canvas of 1000 by
    // 1000, a sum above 600,000 turns the frame into a full one.
    int64_t area = 0;
    for (const Box& b : boxes_) area += Area(b);
    // Past most of the canvas, boxes cost more than one clear and a whole frame.
    if (area * 10 > Area(canvas_) * 6) full_ = true;
  }

  valid_ = true;
  fit_ = fit;
  // Sorting must wait until the matching is done. Ties go by order, so the search above meets
  // equal parts in the order they were drawn.
  std::sort(now_.begin(), now_.end(),
            [](const Seen& a, const Seen& b) { return a.key < b.key || (a.key == b.key && a.order < b.order); });
  last_.swap(now_);
  if (full_) {
    boxes_.clear();
    return Result::Full;
  }
  return boxes_.empty() ? Result::None : Result::Partial;
}

int64_t DamageTracker::damagedPixels() const {
  if (full_) return Area(canvas_);
  int64_t area = 0;
  for (const Box& b : boxes_) area += Area(b);
  return area;
}

void DamageTracker::Damage(const Box& raw) {
  const Box b = Intersect(raw, canvas_);
  if (!Empty(b)) boxes_.push_back(b);
}

// Boxes end few and apart: many are first gathered by where they lie on a coarse grid, then
// the two whose union adds the least area join until kMaxBoxes are left and none overlap.
void DamageTracker::MergeBoxes() {
  constexpr int kColumns = 8, kRows = 6;
  if (boxes_.size() > kColumns * kRows) {
    cells_.assign(kColumns * kRows, Box{0, 0, 0, 0});
    for (const Box& b : boxes_) {
      // A box belongs to the cell holding its centre: with a canvas 800 wide starting at 0, a
      // centre at 410 gives 410 * 8 / 800 = 4. At most 48 boxes then reach the pair search below,
      // whose cost climbs steeply with their number.
      const int cx = std::clamp((b.x + b.width / 2 - canvas_.x) * kColumns / std::max(1, canvas_.width), 0, kColumns - 1);
      const int cy = std::clamp((b.y + b.height / 2 - canvas_.y) * kRows / std::max(1, canvas_.height), 0, kRows - 1);
      Box& cell = cells_[static_cast<size_t>(cy * kColumns + cx)];
      cell = Empty(cell) ? b : Union(cell, b);
    }
    boxes_.clear();
    for (const Box& c : cells_)
      if (!Empty(c)) boxes_.push_back(c);
  }
  while (boxes_.size() > 1) {
    size_t bi = 0, bj = 0;
    int64_t best = INT64_MAX;
    for (size_t i = 0; i < boxes_.size(); ++i)
      for (size_t j = i + 1; j < boxes_.size(); ++j) {
        const Box& a = boxes_[i];
        const Box& b = boxes_[j];
        // Overlapping boxes always join (they would draw their shared pixels twice).
        const int64_t growth = Overlap(a, b) ? INT64_MIN : Area(Union(a, b)) - Area(a) - Area(b);
        // Two 10 by 10 boxes with a gap of 10 between them have a union of 300 pixels, a growth of
        // 100. An overlapping pair beats any such value.
        if (growth < best) {
          best = growth;
          bi = i;
          bj = j;
        }
      }
    if (best != INT64_MIN && boxes_.size() <= kMaxBoxes) break;
    boxes_[bi] = Union(boxes_[bi], boxes_[bj]);
    // bi is less than bj, so moving the last box into slot bj never disturbs the union just
    // stored. Each pass removes one box, so the loop ends.
    boxes_[bj] = boxes_.back();
    boxes_.pop_back();
  }
}

}  // namespace engine
