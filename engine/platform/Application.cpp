/*
 * Checks addresses against a short list of accepted forms and hands the accepted ones to an
 * installed opener, to the log when headless, or to a child process. OpenURL collects finished
 * children first, then checks, records and dispatches. A local page passes only after
 * AllowLocalPage has stored its encoded address for IsOpenableURL to compare. SpawnDefault adds
 * child pids to the shared state, where they stay until ReapOpeners, WaitForOpeners or the
 * destructor has waited for them.
 */
#include "engine/platform/Application.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"

extern char** environ;

namespace engine {

namespace {

constexpr size_t kMaxURLLength = 8192;

struct OpenerState {
  std::string program = "xdg-open";
  Application::Launcher launcher;
  Application::Opener opener;
  std::vector<std::string> opened;
  std::vector<std::string> localPages;  // file:// addresses of the game's own pages
  std::vector<pid_t> running;
  // An opener still running when its world ends is waited for, never left behind.
  ~OpenerState() {
    for (pid_t pid : running) {
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
};

OpenerState& S() { return World::CurrentHost().Get<OpenerState>(); }

struct QuitState {
  bool requested = false;
};
QuitState& Q() { return World::CurrentHost().Get<QuitState>(); }

// The address as it may appear in a log line: control bytes written as \xNN, so a refused
// address cannot forge further lines.
std::string Printable(const std::string& url) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  const size_t shown = url.size() < 512 ? url.size() : 512;
  for (size_t i = 0; i < shown; ++i) {
    // Without the cast a byte such as 0xC3 could be negative where char is signed, pass the test
    // below and index hex out of range. A newline, 0x0A, comes out as \x0A.
    const auto c = static_cast<unsigned char>(url[i]);
    if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  if (shown < url.size()) out += "...";
  return out;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SpawnDefault(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
  // posix_spawnp returns the error number itself, so rc goes to strerror and errno is not read.
  if (rc != 0) {
    LogError("OpenURL => cannot start " + argv[0] + ": " + std::strerror(rc));
    return false;
  }
  S().running.push_back(pid);
  return true;
}

}  // namespace

std::string Application::LocalPageURL(const std::string& absolutePath) {
  // Blanks and the few characters an address cannot carry as they are get escaped.
  static const char* hex = "0123456789ABCDEF";
  std::string out = "file://";
  for (char ch : absolutePath) {
    const auto c = static_cast<unsigned char>(ch);
    // A space becomes %20 and the UTF-8 bytes C3 A9 become %C3%A9. Escaping '%' too keeps a file
    // named "a%20b" (a%2520b) distinct from one named "a b".
    if (c <= 0x20 || c >= 0x7f || ch == '%' || ch == '#' || ch == '?' || ch == '"') {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

void Application::AllowLocalPage(const std::string& absolutePath) {
  if (absolutePath.empty() || absolutePath[0] != '/' || absolutePath.find("/../") != std::string::npos) return;
  S().localPages.push_back(LocalPageURL(absolutePath));
}

bool Application::IsOpenableURL(const std::string& url) {
  if (url.empty() || url.size() > kMaxURLLength || url[0] == '-') return false;
  for (char ch : url) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == 0x7f) return false;
  }
  // Checked before the scheme, as "file" is not on the list below. The match is on the whole
  // string, so an added query or fragment fails it.
  for (const std::string& page : S().localPages)
    if (url == page) return true;
  const size_t colon = url.find(':');
  if (colon == std::string::npos) return false;
  std::string scheme;
  for (size_t i = 0; i < colon; ++i) scheme += Lower(url[i]);
  if (scheme != "http" && scheme != "https" && scheme != "market") return false;
  // "scheme://" and a non-empty authority.
  if (url.compare(colon, 3, "://") != 0) return false;
  const size_t rest = colon + 3;
  return rest < url.size() && url[rest] != '/' && url[rest] != '?' && url[rest] != '#';
}

void Application::OpenURL(const std::string& url) {
  ReapOpeners();
  if (!IsOpenableURL(url)) {
    LogWarning("OpenURL => refused address \"" + Printable(url) +
               "\": only http, https and market addresses are opened");
    return;
  }
  OpenerState& s = S();
  // Recorded before dispatch, so a headless run or a failed start still leaves the address in
  // openedURLs().
  s.opened.push_back(url);
  if (s.opener) {
    Log("OpenURL => " + url);
    s.opener(url);
    return;
  }
  if (!Platform::desktop()) {
    Log("OpenURL (headless) => " + url);
    return;
  }
  Log("OpenURL => " + s.program + " " + url);
  // The address is the opener's only argument; it cannot be read as an option because it
  // starts with its scheme.
  const std::vector<std::string> argv{s.program, url};
  if (s.launcher)
    s.launcher(argv);
  else
    SpawnDefault(argv);
}

void Application::Quit() {
  if (!Q().requested) Log("Application => Quit");
  Q().requested = true;
}
// HasCurrent is tested first, so without a current world the answer is false and Q() is not
// touched.
bool Application::quitRequested() { return World::HasCurrent() && Q().requested; }

void Application::SetOpenerProgram(std::string program) { S().program = std::move(program); }
const std::string& Application::openerProgram() { return S().program; }
void Application::SetLauncher(Launcher launcher) { S().launcher = std::move(launcher); }
void Application::SetOpener(Opener opener) { S().opener = std::move(opener); }
const std::vector<std::string>& Application::openedURLs() { return S().opened; }

int Application::ReapOpeners() {
  auto& running = S().running;
  std::erase_if(running, [](pid_t pid) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    // With WNOHANG waitpid gives 0 for a child still running, which keeps its pid. ECHILD means
    // there is nothing left to collect, so that pid is dropped as well.
    return r == pid || (r < 0 && errno == ECHILD);
  });
  return static_cast<int>(running.size());
}

void Application::WaitForOpeners() {
  for (pid_t pid : S().running) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  // Collected pids must leave the list: the system may reuse the numbers, and the destructor would
  // wait on them again.
  S().running.clear();
}

void Application::ResetForTests() {
  WaitForOpeners();
  OpenerState& s = S();
  s.program = "xdg-open";
  s.launcher = nullptr;
  s.opener = nullptr;
  s.opened.clear();
  s.localPages.clear();
}

}  // namespace engine
