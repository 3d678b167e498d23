#pragma once
#include <cstddef>
#include <string>

namespace engine {

// The whole of a regular file of at most `maxBytes`, without the stream library (which
// costs the browser build tens of kilobytes). False, with the reason in `error` when asked,
// for a missing, unreadable, special or larger file.
bool ReadWholeFile(const std::string& path, std::string& bytes, size_t maxBytes, std::string* error = nullptr);

}  // namespace engine
