#pragma once
#include <span>

#include "engine/core/Translations.h"

namespace content {

// The translations the game ships (made at build time from content/locale/*.po).
std::span<const engine::Catalog> ShippedCatalogs();

}  // namespace content
