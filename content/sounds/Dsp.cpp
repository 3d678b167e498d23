/*
 * Tabulates one sine cycle using the polynomial Sin.
 */
#include "content/sounds/Dsp.h"

namespace sounds::dsp {

namespace {
SinTable MakeSinTable() {
  SinTable t{};
  // The inclusive bound fills the end entry that interpolation reads as v[i + 1].
  for (int i = 0; i <= kSinSize; ++i) t.v[i] = static_cast<float>(Sin(2 * kPi * i / kSinSize));
  return t;
}
}  // namespace

const SinTable kSinTable = MakeSinTable();

}  // namespace sounds::dsp
