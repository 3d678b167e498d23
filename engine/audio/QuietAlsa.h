#pragma once
// Without a sound card, ALSA's library prints a screenful of configuration errors while a
// device is probed through it; our own single warning says the same. Held while a device
// opens. The library is reached through the handle the sound library itself loads, so
// nothing links against it.
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <dlfcn.h>

namespace engine {

class QuietAlsa {
 public:
  QuietAlsa() {
    lib_ = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (!lib_) return;
    set_ = reinterpret_cast<int (*)(Handler)>(dlsym(lib_, "snd_lib_error_set_handler"));
    if (set_) set_(&Quiet);
  }
  ~QuietAlsa() {
    if (set_) set_(nullptr);  // back to ALSA's own handler
    if (lib_) dlclose(lib_);
  }
  QuietAlsa(const QuietAlsa&) = delete;
  QuietAlsa& operator=(const QuietAlsa&) = delete;

 private:
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  static void Quiet(const char*, int, const char*, int, const char*, ...) {}
  void* lib_ = nullptr;
  int (*set_)(Handler) = nullptr;
};

}  // namespace engine
#else
namespace engine {
struct QuietAlsa {};
}  // namespace engine
#endif
