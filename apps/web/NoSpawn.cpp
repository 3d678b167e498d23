// A page cannot start programs. The opener is off in the browser (the platform mode keeps
// links to log lines), but the platform library still refers to the call.
#include <spawn.h>

#include <cerrno>

extern "C" int posix_spawnp(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                            char* const[], char* const[]) {
  return ENOSYS;
}
