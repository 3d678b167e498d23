#pragma once

namespace engine {

// The double nearest to a decimal number as JSON or printf's %e writes it (correctly rounded;
// too large a number reads as infinity). Only for text already known to be such a number.
double ReadDecimal(const char* text);

}  // namespace engine
