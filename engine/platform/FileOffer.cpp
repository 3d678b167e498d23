/*
 * Passes files offered to the player to a download or share handler held in per-host state, and
 * reports whether one took the file.
 */
#include "engine/platform/FileOffer.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

namespace {
struct FileOfferState {
  FileOffer::Handler downloader, sharer;
};
FileOfferState& S() { return World::CurrentHost().Get<FileOfferState>(); }
}  // namespace

void FileOffer::SetDownloader(Handler handler) { S().downloader = std::move(handler); }
void FileOffer::SetSharer(Handler handler) { S().sharer = std::move(handler); }
bool FileOffer::canDownload() { return static_cast<bool>(S().downloader); }
bool FileOffer::canShare() { return static_cast<bool>(S().sharer); }

bool FileOffer::Download(const std::string& path, const std::string& name) {
  Log("FileOffer => download " + name);
  // An empty std::function throws when called, so the handler is tested first; false means either
  // no handler or one that refused.
  return S().downloader && S().downloader(path, name);
}

bool FileOffer::Share(const std::string& path, const std::string& name) {
  Log("FileOffer => share " + name);
  return S().sharer && S().sharer(path, name);
}

}  // namespace engine
