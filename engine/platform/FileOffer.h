#pragma once
#include <functional>
#include <string>

namespace engine {

// A file the player takes out of the game: downloaded to the device, or handed to the
// platform's share sheet as a file. Only a platform that keeps the game's files out of the
// player's reach (the browser) installs these; the desktop's files are in a folder of theirs.
class FileOffer {
 public:
  // `path` in the game's file system, `name` the file name the player sees; false when the
  // platform could not take it.
  using Handler = std::function<bool(const std::string& path, const std::string& name)>;
  static void SetDownloader(Handler handler);
  static void SetSharer(Handler handler);
  static bool canDownload();
  static bool canShare();
  static bool Download(const std::string& path, const std::string& name);
  static bool Share(const std::string& path, const std::string& name);
};

}  // namespace engine
