#pragma once
#include <cstdint>
#include <vector>

#include "engine/render/DrawList.h"
#include "engine/ui/Canvas.h"

namespace engine {

// What changed on screen between one frame's draw list and the next, as a few boxes of
// output pixels. Every drawn part (DrawList::partStarts) is known by what it draws and where
// its pixels can fall; a part that moved, appeared, went, changed or changed places with
// another damages its old and new box. A pixel outside every damaged box is covered by the
// same parts, in the same order, as in the last frame, so it needs no drawing.
class DamageTracker {
 public:
  using Box = Canvas::Fit::Pixels;  // output pixels, origin bottom left
  enum class Result { Full, Partial, None };

  // One drawn part of the current list: its triangles are indices [first, first + count)
  // of command `command`, and they fall inside `box`.
  struct Part {
    uint32_t command = 0;
    uint32_t first = 0;
    uint32_t count = 0;
    Box box;
  };

  // Compares `list` as `fit` places it with the list of the last call. Full: draw the whole
  // output (the first frame, after Invalidate, a new output size, or damage over most of the
  // canvas); Partial: draw boxes(); None: the picture is the one already shown.
  Result Update(const DrawList& list, const Canvas::Fit& fit);
  // The next Update says Full (the kept picture was drawn over or lost).
  void Invalidate() { valid_ = false; }

  const std::vector<Box>& boxes() const { return boxes_; }
  const std::vector<Part>& parts() const { return parts_; }
  // Damaged pixels of the last Update (the whole canvas for Full).
  int64_t damagedPixels() const;

  // At most this many boxes are drawn, none overlapping; more are merged where that adds
  // the least area.
  static constexpr size_t kMaxBoxes = 32;

 private:
  struct Seen {
    uint64_t key;
    uint32_t order;
    Box box;
  };
  void Damage(const Box& b);
  void MergeBoxes();

  bool valid_ = false;
  Canvas::Fit fit_;
  std::vector<Seen> last_, now_;   // sorted by key after Update
  std::vector<uint8_t> used_;      // per entry of last_
  std::vector<Part> parts_;
  std::vector<Box> boxes_;
  std::vector<Box> cells_;  // scratch for MergeBoxes
  Box canvas_;
  bool full_ = true;
};

}  // namespace engine
