// The path helpers answer as std::filesystem does (the desktop's library is the reference),
// and the folder calls make, list and refuse as the system does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "engine/core/FlatJson.h"
#include "engine/core/Paths.h"

namespace fs = std::filesystem;
using namespace engine;

// Covers the forms where path rules surprise: "a/b/" has an empty file name and the parent "a/b",
// and "a/.." normalises to ".".
TEST(Paths, TextAnswersAsTheStandardLibrary) {
  // (Not "//...": POSIX leaves a leading pair of slashes to each system.)
  for (const char* p : {"", "a", "a/b", "a/b/", "/a", "/", "a//b", "a/b//", "/a/b/c.wav", ".", "..", "./a",
                        "a/./b/../c", "a/..", "a/b/..", "/..", "/../a", "../a", "a/../..", "./", "a/.", ".hidden",
                        "Music/Glimbo/Sunny Street 2026-12-25.wav", "/x/y/../../..", "a/b/./../../c/"}) {
    const fs::path path(p);
    EXPECT_EQ(ParentPath(p), path.parent_path().string()) << p;
    EXPECT_EQ(FileNameOf(p), path.filename().string()) << p;
    EXPECT_EQ(NormalPath(p), path.lexically_normal().string()) << p;
    // Joining an absolute name replaces the path before it, so "a" with "/abs" gives "/abs".
    for (const char* name : {"b", "c.wav", "/abs"})
      EXPECT_EQ(JoinPath(p, name), (path / name).string()) << p << " / " << name;
  }
}

TEST(Paths, FoldersAreMadeAndListedAndAFileInTheWayIsRefused) {
  // The process id keeps runs going on at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("glimbo-paths-" + std::to_string(::getpid()));
  // Removes the folder from a destructor, so it also goes when a failed ASSERT returns early.
  struct Removed {
    fs::path dir;
    ~Removed() { fs::remove_all(dir); }
  } removed{dir};
  std::string error;
  ASSERT_TRUE(MakeFolders((dir / "one/two/").string(), error)) << error;
  EXPECT_TRUE(fs::is_directory(dir / "one/two"));
  EXPECT_TRUE(MakeFolders((dir / "one").string(), error)) << "a folder that is there already";
  std::ofstream(dir / "one/file") << "x";
  // A file standing where the last folder should be gives EEXIST; one in the middle of the path,
  // as below, gives ENOTDIR.
  EXPECT_FALSE(MakeFolders((dir / "one/file").string(), error));
  EXPECT_EQ(error, std::strerror(EEXIST));
  EXPECT_FALSE(MakeFolders((dir / "one/file/deeper").string(), error));
  EXPECT_EQ(error, std::strerror(ENOTDIR));

  std::vector<std::string> names;
  ASSERT_TRUE(FolderNames((dir / "one").string(), names));
  // The system lists a folder in no fixed order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"file", "two"}));
  // The last argument limits how many names are returned. A size of 1 also shows that the two
  // earlier names were replaced, not added to.
  ASSERT_TRUE(FolderNames((dir / "one").string(), names, 1));
  EXPECT_EQ(names.size(), 1u);
  // The vector still holds a name from the call above, so a failed listing has to clear it.
  EXPECT_FALSE(FolderNames((dir / "missing").string(), names));
  EXPECT_TRUE(names.empty());
}

// The near misses matter most: an integer past 64 bits passes but 1e400, beyond a double's range,
// does not; a surrogate pair passes but half of one does not. A raw newline or a byte that is not
// UTF-8 inside a string is refused too.
TEST(FlatJson, IsValidChecksEveryDepth) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {
      {"{}", true},
      {" [1, -0.5e3, \"x\", true, false, null, {\"a\": [[], {}]}] ", true},
      {"\"\\ud83c\\udfb5\"", true},
      {"18446744073709551616", true},  // beyond 64 bits, still a number
      {"", false},
      {"[1,]", false},
      {"[1 2]", false},
      {"{\"a\" 1}", false},
      {"{\"a\": 1,}", false},
      {"{1: 2}", false},
      {"[01]", false},
      {"[1.]", false},
      {"[1e400]", false},
      {"[\"\\ud800\"]", false},
      {"[\"\\x\"]", false},
      {"[\"\xff\"]", false},
      {"[\"a\nb\"]", false},
      {"[tru]", false},
      {"[1]]", false},
      {"[[1]", false},
      {"{\"a\": [}", false},
      {"[] []", false},
  };
  for (const Case& c : cases) EXPECT_EQ(FlatJson::IsValid(c.text), c.valid) << c.text;
  // Deep nesting is walked without recursion.
  std::string deep(100000, '[');
  // Unclosed brackets are the only fault here; adding as many closing ones makes the same text
  // valid.
  EXPECT_FALSE(FlatJson::IsValid(deep));
  deep += std::string(100000, ']');
  EXPECT_TRUE(FlatJson::IsValid(deep));
}
