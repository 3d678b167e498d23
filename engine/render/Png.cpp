#include "engine/render/Png.h"

#include "engine/core/SafeFile.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include "stb_image_write.h"

namespace engine {

bool WritePng(const std::string& path, int width, int height, const uint8_t* rgba, std::string* error) {
  if (width <= 0 || height <= 0 || !rgba) return false;
  std::string bytes;
  const auto append = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
  };
  if (stbi_write_png_to_func(append, &bytes, width, height, 4, rgba, width * 4) == 0) {
    if (error) *error = "the picture could not be encoded";
    return false;
  }
  std::string why;
  if (SafeFile::WriteWhole(path, bytes, SafeFile::Mode::Replace, why)) return true;
  if (error) *error = why;
  return false;
}

}  // namespace engine
