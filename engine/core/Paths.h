#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// File paths as text, on the system's own calls: what the game needs of std::filesystem,
// without it (the browser's download is smaller for it). Paths are POSIX paths; each function
// answers as the std::filesystem call named beside it does.

// `folder / name` for a relative name: "a" + "b" -> "a/b", "" + "b" -> "b", "a/" + "b" -> "a/b".
std::string JoinPath(std::string_view folder, std::string_view name);
// parent_path(): "a/b" -> "a", "a/b/" -> "a/b", "/a" -> "/", "a" -> "".
std::string ParentPath(std::string_view path);
// filename(): "a/b" -> "b", "a/" -> "", "/" -> "".
std::string FileNameOf(std::string_view path);
// lexically_normal(): "a/./b/../c" -> "a/c", "/.." -> "/", "a/.." -> ".".
std::string NormalPath(std::string_view path);
// create_directories(): every missing folder on the way made; true when `path` is a folder
// then (also when it was one already), otherwise false with the system's reason.
bool MakeFolders(const std::string& path, std::string& error);
// The names in a folder (not "." or ".."), at most `most` of them; false when it cannot be read.
bool FolderNames(const std::string& folder, std::vector<std::string>& names, size_t most = static_cast<size_t>(-1));

}  // namespace engine
