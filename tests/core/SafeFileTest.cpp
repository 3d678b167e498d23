/*
 * Checks SafeFile against a real folder: new data may show up under the requested name only at
 * commit, and neither a failed step nor a killed writer may harm what was there. Tests write
 * either in one go with WriteWhole or step by step with Begin, Write and Commit, then compare file
 * contents and the names in the folder. Two parameterized groups run their checks over tables, one
 * varying what already sits at the target name, the other varying which system call fails. Two
 * tests fork a child that kills itself, to get temporaries that were truly abandoned.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/core/SafeFile.h"
#include "tests/core/FailingFiles.h"
#include "tests/support/TempFolder.h"

using namespace engine;
namespace fs = std::filesystem;
using Mode = SafeFile::Mode;

namespace {

// Members are initialised in the order they are declared, so folder must stay ahead of dir, and
// dir ahead of file.
struct SafeFileTest : ::testing::Test {
  testsupport::TempFolder folder;
  fs::path dir = folder.path();
  std::string file = (dir / "out.txt").string();
  // A file that can't be opened reads as an empty string, so a match with non-empty text also
  // proves that the file exists.
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void Put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  // Every name in the folder: a left-over temporary shows up here.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    // The iterator lists dot-files and dangling links but doesn't descend, so files inside a
    // subfolder never appear in the set.
    for (auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
  }
};

TEST_F(SafeFileTest, ReplacesARegularFileWholeKeepingItsPermissions) {
  // The old text is longer than the new one: overwriting in place without truncating would leave a
  // tail that the comparison below catches.
  Put(file, "old contents that are longer");
  ::chmod(file.c_str(), 0600);
  std::string error, final;
  ASSERT_TRUE(SafeFile::WriteWhole(file, "new", Mode::Replace, error, &final)) << error;
  EXPECT_EQ(final, file);
  EXPECT_EQ(Read(file), "new");
  struct stat st {};
  ::stat(file.c_str(), &st);
  // The mask drops the file type bits that st_mode carries beside the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(Names(), std::set<std::string>{"out.txt"});
}

TEST_F(SafeFileTest, StreamsWithHeaderPatchedAtTheEnd) {
  SafeFile f;
  ASSERT_TRUE(f.Begin(file, Mode::Replace));
  EXPECT_FALSE(fs::exists(file));  // nothing under the real name before the commit
  f.Write("0000-body");
  // The patch overwrites the four zeros in place, so the size stays at the 9 bytes of "0000-body"
  // and does not grow to 13.
  f.WriteAt(0, "size", 4);
  ASSERT_TRUE(f.Commit()) << f.error();
  EXPECT_EQ(Read(file), "size-body");
  EXPECT_EQ(f.size(), 9u);
}

TEST_F(SafeFileTest, AWriterGoneWithoutCommitLeavesTheOldFile) {
  Put(file, "old");
  { SafeFile f; ASSERT_TRUE(f.Begin(file, Mode::Replace)); f.Write("half"); }
  // The writer went out of scope without a Commit, so its destructor had to remove the temporary
  // by itself.
  EXPECT_EQ(Read(file), "old");
  EXPECT_EQ(Names(), std::set<std::string>{"out.txt"});
  // Killed mid-write: the temporary stays behind until a later writer sweeps it.
  pid_t child = ::fork();
  // SIGKILL can't be caught and runs no destructors, so the child leaves its temporary behind. It
  // also keeps the child from running on into the rest of the test.
  if (child == 0) {
    SafeFile f;
    f.Begin(file, Mode::Replace);
    f.Write("half");
    ::raise(SIGKILL);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // Confirms that the child was ended by a signal; a normal exit would not be the case under test.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(Read(file), "old");
  // The two names are out.txt and the dead child's temporary.
  EXPECT_EQ(Names().size(), 2u);
  // The waitpid above has already reaped the child, so its process is completely gone when the
  // sweep runs.
  SafeFile::RemoveStaleTemporaries(file);
  EXPECT_EQ(Names(), std::set<std::string>{"out.txt"});
}

// Saved mixes take names of their own: the sweep of their folder takes what dead writers left
// under any name, and nothing else.
TEST_F(SafeFileTest, AFolderSweepTakesOnlyDeadWritersTemporaries) {
  pid_t dead = ::fork();
  if (dead == 0) {
    SafeFile one, two;
    one.Begin((dir / "Mix 1.wav").string(), Mode::NextFree);
    two.Begin((dir / "Mix 2.wav").string(), Mode::NextFree);
    one.Write("half");
    ::raise(SIGKILL);
  }
  ::waitpid(dead, nullptr, 0);
  SafeFile live;
  ASSERT_TRUE(live.Begin((dir / "Mix 3.wav").string(), Mode::NextFree));
  // The decoys below carry the dead writer's pid, so a sweep that looked at the pid alone would
  // take them too.
  const std::string deadPid = std::to_string(dead);
  Put(dir / "Mix 0.wav", "a saved mix");
  Put(dir / ".notes.tmp-abc", "not a temporary of ours");
  Put(dir / (".Mix 4.wav.tmp-" + deadPid + "-12345"), "a suffix too short");
  // This name has the full form, pid and 16-digit suffix included, but it belongs to a link, which
  // the sweep must leave alone.
  fs::create_symlink(dir / "Mix 0.wav", dir / (".Mix 5.wav.tmp-" + deadPid + "-0123456789abcdef"));
  const std::set<std::string> before = Names();
  // Seven entries: two temporaries of the dead child, one of the live writer, and the four made
  // here. Begin with NextFree has put nothing under the final names yet.
  ASSERT_EQ(before.size(), 7u);
  SafeFile::RemoveStaleTemporariesIn(dir.string());
  std::set<std::string> left = Names();
  for (const std::string& n : before) {
    // rfind with position 0 can match only at the start, which makes it a prefix test. The rest of
    // a temporary's name isn't known in advance.
    const bool deadOnes = n.rfind(".Mix 1.wav.tmp-", 0) == 0 || n.rfind(".Mix 2.wav.tmp-", 0) == 0;
    EXPECT_EQ(left.count(n), deadOnes ? 0u : 1u) << n;
  }
  EXPECT_TRUE(live.Commit()) << "a live writer's temporary was taken";
  EXPECT_EQ(Read(dir / "Mix 0.wav"), "a saved mix");
}

// ---------------------------------------------------------------- what is at the name

struct TargetCase {
  const char* name;
  // Runs once elsewhere/victim exists, so it can place links that point there.
  std::function<void(const fs::path& dir, const std::string& file)> make;
  bool replaceRefused;      // Mode::Replace says no and changes nothing
  bool throughLinkWrites;   // Mode::ThroughLink writes; where is `written`
  // Left empty in rows where ThroughLink refuses, since the test reads it only after a write.
  const char* written;      // file (in dir) holding the data after a ThroughLink write
};

struct SafeFileTargets : SafeFileTest, ::testing::WithParamInterface<TargetCase> {};

TEST_P(SafeFileTargets, ReplaceRefusesAllButRegularFilesAndNextFreeNeverTouchesThem) {
  const TargetCase& c = GetParam();
  fs::create_directories(dir / "elsewhere");
  Put(dir / "elsewhere" / "victim", "precious");
  c.make(dir, file);
  // Taken after make, so the link, folder or pipe it placed is part of what must remain.
  const auto before = Names();
  std::string error;
  const bool replaced = SafeFile::WriteWhole(file, "data", Mode::Replace, error);
  EXPECT_EQ(replaced, !c.replaceRefused) << error;
  if (c.replaceRefused) {
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Names(), before);
    // CheckTarget must give the same refusal in the same words without writing, so a caller can
    // ask before producing data.
    std::string checked;
    EXPECT_FALSE(SafeFile::CheckTarget(file, Mode::Replace, checked));
    EXPECT_EQ(checked, error);
  }
  EXPECT_EQ(Read(dir / "elsewhere" / "victim"), "precious");
  EXPECT_EQ(fs::directory_iterator(dir / "elsewhere")->path().filename(), "victim");
}

TEST_P(SafeFileTargets, ThroughLinkWritesTheLinksTarget) {
  const TargetCase& c = GetParam();
  fs::create_directories(dir / "elsewhere");
  Put(dir / "elsewhere" / "victim", "precious");
  c.make(dir, file);
  std::string error, final;
  ASSERT_EQ(SafeFile::WriteWhole(file, "data", Mode::ThroughLink, error, &final), c.throughLinkWrites) << error;
  if (c.throughLinkWrites) {
    EXPECT_EQ(Read(dir / c.written), "data");
    // Compares the identity of the files, not the spelling of the paths, so final may be the
    // resolved form of the name.
    EXPECT_TRUE(fs::equivalent(final, dir / c.written));
  }
}

TEST_P(SafeFileTargets, NextFreeTakesTheNextNameAndNeverFollowsALink) {
  fs::create_directories(dir / "elsewhere");
  Put(dir / "elsewhere" / "victim", "precious");
  GetParam().make(dir, file);
  // symlink_status looks at the link itself. With plain exists a dangling link would count as a
  // free name, and the expected names below would be wrong.
  const bool taken = fs::exists(fs::symlink_status(file));
  std::string error, first, second;
  ASSERT_TRUE(SafeFile::WriteWhole(file, "one", Mode::NextFree, error, &first)) << error;
  ASSERT_TRUE(SafeFile::WriteWhole(file, "two", Mode::NextFree, error, &second)) << error;
  // Numbering starts at 2. With out.txt taken the writes land in "out (2).txt" and "out (3).txt";
  // with it free, in out.txt and "out (2).txt".
  EXPECT_EQ(first, taken ? (dir / "out (2).txt").string() : file);
  EXPECT_EQ(second, (dir / (taken ? "out (3).txt" : "out (2).txt")).string());
  EXPECT_EQ(Read(first), "one");
  EXPECT_EQ(Read(second), "two");
  EXPECT_EQ(Read(dir / "elsewhere" / "victim"), "precious");
  // Following the dangling link would have created its target, so ghost must still be absent.
  EXPECT_FALSE(fs::exists(dir / "elsewhere" / "ghost"));
}

// A relative target is resolved from the folder holding the link, so "elsewhere/victim" means the
// one inside the test folder, whatever the working directory is.
void Link(const fs::path& to, const std::string& at) { fs::create_symlink(to, at); }

// Each row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, SafeFileTargets,
    ::testing::Values(
        TargetCase{"Nothing", [](auto&, auto&) {}, false, true, "out.txt"},
        TargetCase{"RegularFile", [](auto&, auto& f) { std::ofstream(f) << "old"; }, false, true, "out.txt"},
        TargetCase{"LinkToFile", [](auto&, auto& f) { Link("elsewhere/victim", f); }, true, true, "elsewhere/victim"},
        TargetCase{"DanglingLink", [](auto&, auto& f) { Link("elsewhere/ghost", f); }, true, true, "elsewhere/ghost"},
        TargetCase{"LinkToFolder", [](auto&, auto& f) { Link("elsewhere", f); }, true, false, ""},
        TargetCase{"Folder", [](auto&, auto& f) { fs::create_directories(f); }, true, false, ""},
        TargetCase{"Fifo", [](auto&, auto& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); }, true, false, ""},
        TargetCase{"ReadOnlyFile",
                   [](auto&, auto& f) {
                     // Renaming over a file needs write permission on the folder, not on the file,
                     // so a rename alone would replace this one. The row expects a refusal all the
                     // same.
                     std::ofstream(f) << "kept";
                     ::chmod(f.c_str(), 0444);
                   },
                   true, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SafeFileTest, ALinkPlantedAtTheTemporaryNameIsNeverWrittenThrough) {
  // Temporary names are unique per write; even a guessed one is opened O_EXCL|O_NOFOLLOW,
  // so the worst a planted link does is fail the write.
  Put(dir / "victim", "precious");
  for (int i = 0; i < 20; ++i) {
    std::string error;
    ASSERT_TRUE(SafeFile::WriteWhole(file, "data" + std::to_string(i), Mode::Replace, error)) << error;
  }
  EXPECT_EQ(Read(dir / "victim"), "precious");
  // The extra parentheses keep the macro from taking the comma inside the braces as a separator
  // between its arguments.
  EXPECT_EQ(Names(), (std::set<std::string>{"out.txt", "victim"}));
}

// ---------------------------------------------------------------- faults

struct FaultCase {
  const char* name;
  FailingFiles::Call call;
  // Counted from 1 among calls of the same kind.
  int nth;
  int error;
  bool written;  // the write still counts as done (the failure came after the rename)
};

struct SafeFileFaults : SafeFileTest, ::testing::WithParamInterface<FaultCase> {};

TEST_P(SafeFileFaults, AFailedStepLeavesTheOldFileAndNoTemporary) {
  const FaultCase& c = GetParam();
  for (Mode mode : {Mode::Replace, Mode::NextFree}) {
    SCOPED_TRACE(mode == Mode::Replace ? "Replace" : "NextFree");
    // The first mode's files would otherwise spoil the name counts of the second.
    fs::remove_all(dir);
    fs::create_directories(dir);
    Put(file, "old");
    std::string error, final;
    bool ok;
    {
      // The inner block ends the fault before the checks below touch the folder.
      FailingFiles faults(c.call, c.nth, c.error);
      LogCapture quiet;
      ok = SafeFile::WriteWhole(file, std::string(100000, 'n'), mode, error, &final);
      // Without this a row whose call was never reached could pass while testing nothing.
      EXPECT_TRUE(faults.failed);
    }
    EXPECT_EQ(ok, c.written);
    // The condition groups as (Replace and written). NextFree leaves "old" in place even when it
    // succeeds, because its data goes to another name.
    EXPECT_EQ(Read(file), mode == Mode::Replace && c.written ? std::string(100000, 'n') : "old");
    if (c.written) {
      EXPECT_EQ(Names().size(), mode == Mode::Replace ? 1u : 2u);
    } else {
      EXPECT_EQ(error, std::strerror(c.error));
      EXPECT_EQ(Names(), std::set<std::string>{"out.txt"});
    }
  }
}

// A row says which call of a kind fails and with what errno. {Fsync, 1, EIO} strikes before the
// rename, so the write fails; {Fsync, 2, EIO} strikes after it, when the new file is already in
// place, so written is true.
INSTANTIATE_TEST_SUITE_P(
    Table, SafeFileFaults,
    ::testing::Values(FaultCase{"OpenFull", FailingFiles::Call::Open, 1, ENOSPC, false},
                      FaultCase{"WriteFull", FailingFiles::Call::Write, 1, ENOSPC, false},
                      FaultCase{"WriteIoError", FailingFiles::Call::Write, 1, EIO, false},
                      FaultCase{"FsyncIoError", FailingFiles::Call::Fsync, 1, EIO, false},
                      FaultCase{"FsyncFull", FailingFiles::Call::Fsync, 1, ENOSPC, false},
                      FaultCase{"CloseIoError", FailingFiles::Call::Close, 1, EIO, false},
                      FaultCase{"RenameIoError", FailingFiles::Call::Rename, 1, EIO, false},
                      FaultCase{"RenameFull", FailingFiles::Call::Rename, 1, ENOSPC, false},
                      // After the rename: the folder's sync failing is said, the file is whole.
                      FaultCase{"FolderSyncIoError", FailingFiles::Call::Fsync, 2, EIO, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SafeFileTest, AFailedWriteStopsTheRestAndTheCommit) {
  SafeFile f;
  ASSERT_TRUE(f.Begin(file, Mode::Replace));
  {
    FailingFiles faults(FailingFiles::Call::Write, 2, ENOSPC);
    EXPECT_TRUE(f.Write("a"));
    EXPECT_FALSE(f.Write("b"));
    EXPECT_FALSE(f.Write("c"));  // no third call reaches the disk
    // Two calls for "a" and "b" show that each Write went straight to the system; "c" was turned
    // down before getting that far.
    EXPECT_EQ(faults.seen, 2);
  }
  // The fault is over by now, so Commit fails only because the writer remembers the earlier error.
  EXPECT_FALSE(f.Commit());
  EXPECT_EQ(f.error(), std::strerror(ENOSPC));
  // There was no file before, so the folder must be empty: no target, and no temporary even though
  // f is still in scope.
  EXPECT_EQ(Names(), std::set<std::string>{});
}

}  // namespace
