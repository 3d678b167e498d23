#pragma once
#include <cstdint>

namespace webpage {

// The saved mixes and takes in the browser: files in the page's memory file system (where
// the game's shelf code reads, writes, renames and deletes them, as on the desktop), each
// kept in the browser's storage (IndexedDB) under its file name, so they outlast the visit.
// The stored copies are taken up at start; what changes in the folder is stored (or
// dropped) within half a second, and the game's other tabs take it up.
// Downloads and file shares go through the browser's own calls.

// The folder the game saves in, mounted in the page's file system as `musicDir`/Glimbo.
inline constexpr const char* kMusicDir = "/Music";
inline constexpr const char* kShelfDir = "/Music/Glimbo";
// The most the shelf holds: every file is in the page's memory as well as in storage.
inline constexpr uint64_t kShelfBytes = 64ull << 20;

// Makes the folder and starts taking up what is stored.
void OpenShelf();
// Installs the download and (where the browser shares files) the file share.
void InstallFileOffer();

}  // namespace webpage
