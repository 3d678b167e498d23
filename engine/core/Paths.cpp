/*
 * Edits POSIX paths as plain text, and makes and lists folders through system calls. The text
 * functions never touch the disk, so they work for paths that don't exist and don't follow links.
 * The two disk functions report failure by returning false, and MakeFolders also passes on the
 * system's reason.
 */
#include "engine/core/Paths.h"

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <sys/stat.h>

namespace engine {

std::string JoinPath(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  // An absolute name replaces the folder: "a" and "/b" give "/b".
  if (!name.empty() && name.front() == '/') return std::string(name);
  std::string out(folder);
  if (out.back() != '/') out += '/';
  out += name;
  return out;
}

std::string ParentPath(std::string_view path) {
  size_t root = 0;  // the leading separators: the root folder
  while (root < path.size() && path[root] == '/') ++root;
  if (root == path.size()) return std::string(path);  // nothing but the root, or empty
  size_t end = path.rfind('/');
  if (end == std::string_view::npos) return {};
  // The separators before the name go with it, unless they are the root.
  while (end > root && path[end - 1] == '/') --end;
  // For "//a" the last slash is at 1 but the root is 2 long, so the result is "//" and the root
  // stays whole.
  if (end < root) end = root;
  return std::string(path.substr(0, end));
}

std::string FileNameOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string NormalPath(std::string_view path) {
  if (path.empty()) return {};
  const bool absolute = path.front() == '/';
  std::vector<std::string_view> names;
  bool trailing = false;  // ends in a separator
  // The bound includes path.size() so that "a/" yields one last empty part, which marks the
  // trailing separator.
  for (size_t at = 0; at <= path.size();) {
    size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(at, end - at);
    at = end + 1;
    if (part.empty()) {
      if (end == path.size()) trailing = true;
      continue;
    }
    trailing = false;
    if (part == ".") {
      trailing = true;
    } else if (part == "..") {
      // "a/b/.." drops "b" and gives "a/". With no name left to drop, a relative path keeps the
      // "..", while an absolute one ignores it, as nothing lies above the root.
      if (!names.empty() && names.back() != "..") {
        names.pop_back();
        trailing = true;
      } else if (!absolute) {
        names.push_back(part);
      }
    } else {
      names.push_back(part);
    }
  }
  std::string out = absolute ? "/" : "";
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += '/';
    out += names[i];
  }
  if (trailing && !names.empty() && names.back() != "..") out += '/';
  return out.empty() ? "." : out;
}

bool MakeFolders(const std::string& path, std::string& error) {
  struct stat st {};
  for (size_t at = 0; at <= path.size();) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    if (end > at) {
      const std::string upTo = path.substr(0, end);
      // For "a/b/c" this tries "a", "a/b", then "a/b/c". EEXIST doesn't tell a folder from a file,
      // so the stat below decides for the full path.
      if (::mkdir(upTo.c_str(), 0777) != 0 && errno != EEXIST) {
        error = std::strerror(errno);
        return false;
      }
    }
    at = end + 1;
  }
  if (::stat(path.c_str(), &st) != 0) {
    error = std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    error = std::strerror(EEXIST);  // something else has the name
    return false;
  }
  return true;
}

bool FolderNames(const std::string& folder, std::vector<std::string>& names, size_t most) {
  names.clear();
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return false;
  // Names come in the order the system gives them, unsorted; "." and ".." don't count towards the
  // limit.
  while (names.size() < most) {
    const dirent* e = ::readdir(dir);
    if (!e) break;
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    names.emplace_back(e->d_name);
  }
  ::closedir(dir);
  return true;
}

}  // namespace engine
