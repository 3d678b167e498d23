/*
 * Checks three layers from the bottom up: the parsing of a display number from a pipe, the lookup
 * of which process holds a listening Unix socket, and whole servers run through PrivateDisplay.
 * The first two use pipes and sockets of the test process itself and need no X server. The last
 * tests start real servers, and skip when the helper reports that there is no Xvfb.
 */
#include "PrivateDisplay.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(DisplayNumber, OnlyAWholeLineCounts) {
  struct Case {
    std::string written;
    int expected;
  } cases[] = {
      {"5\n", 5},     {"12\n", 12}, {"3\nmore", 3},
      {"5", -1},  // the newline never came: that server died telling its number
      {"", -1},       {"\n", -1},   {"x\n", -1},    {"1x\n", -1}, {"1234567\n", -1},
  };
  for (const Case& c : cases) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], c.written.data(), c.written.size()), static_cast<ssize_t>(c.written.size()));
    // Closing the writing end first lets the reader meet the end of the data, so "5" without its
    // newline is a finished, broken line and not one still on its way.
    close(fds[1]);
    EXPECT_EQ(xdisplay::ReadDisplayNumber(fds[0], 5000), c.expected) << '"' << c.written << '"';
    close(fds[0]);
  }
}

TEST(DisplayNumber, GivesUpWhenTheLineDoesNotEnd) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "7", 1), 1);  // writer still open, newline never written
  // With the writer open no end of file can come, so only the 100 ms limit can end this call.
  EXPECT_EQ(xdisplay::ReadDisplayNumber(fds[0], 100), -1);
  close(fds[0]);
  close(fds[1]);
}

// An abstract Unix socket of this process, listening or not.
struct AbstractSocket {
  int fd = -1;
  std::string name;
  // The zeroed address leaves sun_path[0] at 0, which marks an abstract name, and n is copied in
  // behind it; name spells that zero as "@". n must fit in sun_path beside the zero.
  AbstractSocket(const std::string& n, bool listen) : name("@" + n) {
    fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path + 1, n.data(), n.size());
    // The exact length matters: in an abstract name trailing zero bytes count too. For a
    // 5-character n it is the offset of sun_path plus 1 plus 5.
    const socklen_t len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n.size());
    // The parameter hides the function of the same name, hence ::listen. A failed bind or listen
    // leaves fd at -1, which the test asserts on.
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || (listen && ::listen(fd, 1) != 0)) {
      close(fd);
      fd = -1;
    }
  }
  ~AbstractSocket() {
    if (fd >= 0) close(fd);
  }
};

TEST(DisplayOwner, OnlyTheProcessHoldingTheListenerOwnsIt) {
  // The pid keeps two runs at the same time from binding the same name.
  const std::string base = "glimbo-owner-test-" + std::to_string(getpid());
  AbstractSocket listening(base + "-l", true), bound(base + "-b", false);
  ASSERT_GE(listening.fd, 0);
  ASSERT_GE(bound.fd, 0);
  EXPECT_TRUE(xdisplay::OwnsListener(getpid(), listening.name));
  EXPECT_EQ(xdisplay::Listeners(listening.name), 1u);
  EXPECT_FALSE(xdisplay::OwnsListener(getppid(), listening.name)) << "another process does not hold it";
  EXPECT_FALSE(xdisplay::OwnsListener(getpid(), bound.name)) << "bound but not listening: nobody answers there";
  EXPECT_FALSE(xdisplay::OwnsListener(getpid(), "@" + base + "-nobody"));
  EXPECT_EQ(xdisplay::Listeners("@" + base + "-nobody"), 0u);
}

TEST(PrivateDisplay, ServersStartedTogetherEachGetTheirOwnNumber) {
  constexpr int kCount = 6;
  std::vector<std::unique_ptr<PrivateDisplay>> displays(kCount);
  std::vector<std::thread> starters;
  // The vector has its full size beforehand and each thread fills just its own slot, so no lock is
  // needed; i is copied because the loop goes on changing it.
  for (int i = 0; i < kCount; ++i) starters.emplace_back([&, i] { displays[i] = std::make_unique<PrivateDisplay>("320x240x24"); });
  for (auto& t : starters) t.join();
  if (displays[0]->Missing()) GTEST_SKIP() << "no Xvfb to run";
  std::set<std::string> names;
  for (const auto& d : displays) {
    ASSERT_FALSE(d->name().empty()) << d->why();
    EXPECT_TRUE(d->StillOurs()) << d->name();
    names.insert(d->name());
  }
  // A set drops duplicates, so six names are left only if no two servers share a number.
  EXPECT_EQ(names.size(), static_cast<size_t>(kCount));
}

TEST(PrivateDisplay, AServerThatDiedIsNoLongerOursAndNoneIsLeftBehind) {
  pid_t pid = 0;
  {
    PrivateDisplay d("320x240x24");
    if (d.Missing()) GTEST_SKIP() << d.why();
    ASSERT_FALSE(d.name().empty()) << d.why();
    pid = d.pid();
    ASSERT_TRUE(d.StillOurs());
  }
  // Signal 0 delivers nothing and only asks whether the pid exists. A dead child not yet waited
  // for still exists, so this also proves that the destructor reaped it.
  EXPECT_NE(kill(pid, 0), 0) << "the server outlived its helper";

  PrivateDisplay d("320x240x24");
  ASSERT_FALSE(d.name().empty()) << d.why();
  ASSERT_EQ(kill(d.pid(), SIGKILL), 0);
  siginfo_t info{};
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(d.pid()), &info, WEXITED | WNOWAIT), 0);  // dead, left for the helper to reap
  EXPECT_FALSE(d.StillOurs());
}

}  // namespace
