/*
 * Turns the command line into an Options value in one pass from left to right, then checks what
 * depends on two options together. Each failure sets the error text and returns nothing, so the
 * caller never gets half-filled options. An option given twice keeps its last value, and parsing
 * goes on past --help and --version, so a bad argument after them still fails. ParseOptions does
 * not touch the file system; CheckInputFiles is the separate step that does.
 */
#include "apps/glimbo/Options.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glimbo {

const char* UsageText() {
  // The defaults and limits named in this text are written by hand, so a change to them in Options
  // or in the parser has to be repeated here.
  return "usage: glimbo [options]\n"
         "  --headless               no window: fixed frame step, simulated game time\n"
         "  --fps N                  frames per second of the headless step (default 60)\n"
         "  --script FILE            run a session script, then quit\n"
         "  --log FILE               write every log line as <time>\\t<level>\\t<text>\n"
         "  --prefs FILE             the preferences file to use\n"
         "  --ads-config FILE        behaviour of the simulated advertising service (JSON)\n"
         "  --seed N                 seed of the game's random numbers\n"
         "  --record FILE.wav        record the whole mix (headless: exact game time; in a window:\n"
         "                           what the device plays)\n"
         "  --mix CODE               open the stage of a mix code and rebuild its band\n"
         "  --screenshots DIR        where screenshots go\n"
         "  --screenshot-every SECS  one PNG every SECS of game time (needs --screenshots)\n"
         "  --size WxH               window size (default: as last time, else 1280x720)\n"
         "  --timing                 print the time to the first menu frame and its split\n"
         "  --no-cache               make every sound anew (neither read nor keep the sound cache)\n"
         "  --verbose                info lines on the console too (default: warnings and errors)\n"
         "  --quiet                  nothing on the console (a --log file still gets every line)\n"
         "  --debug                  the on-screen debug log's button on every screen, and the test ads\n"
         "  --help, --version\n"
         "Exit: 0 when the run ends normally, 1 when the script or an expect fails, 2 on bad arguments.\n";
}

namespace {
// True only when the number uses up the whole text, so "60x", " 60" and "" fail. A value too big
// for T is reported as an error and does not wrap, and a '-' fails for an unsigned T. After a
// false, out may still have changed: "60x" leaves 60 in it.
template <class T>
bool ParseNum(const std::string& s, T& out) {
  const char* end = s.data() + s.size();
  auto r = std::from_chars(s.data(), end, out);
  return r.ec == std::errc() && r.ptr == end;
}
}  // namespace

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the argument after the option and moves i onto it, so that the loop's own ++i passes
    // over it: for "--fps 30" at the start, i goes from 0 to 1 here and to 2 in the loop. An empty
    // argument counts as missing, but one that begins with dashes is taken as the value.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--timing") {
      o.timing = true;
    } else if (a == "--no-cache") {
      o.noCache = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--verbose") {
      o.verbose = true;
    } else if (a == "--quiet") {
      o.quiet = true;
    } else if (a == "--debug") {
      o.debug = true;
    } else if (a == "--fps") {
      if (!value(v)) return std::nullopt;
      if (!ParseNum(v, o.fps) || o.fps < 1 || o.fps > 1000) {
        error = "--fps needs a whole number from 1 to 1000, got '" + v + "'";
        return std::nullopt;
      }
    } else if (a == "--script") {
      if (!value(o.script)) return std::nullopt;
    } else if (a == "--log") {
      if (!value(o.logFile)) return std::nullopt;
    } else if (a == "--prefs") {
      if (!value(o.prefsFile)) return std::nullopt;
    } else if (a == "--ads-config") {
      if (!value(o.adsConfig)) return std::nullopt;
    } else if (a == "--seed") {
      if (!value(v)) return std::nullopt;
      // Parsed into a plain number first, since o.seed stays unset without --seed: a seed of 0 is
      // not the same as no seed.
      unsigned s = 0;
      if (!ParseNum(v, s)) {
        error = "--seed needs a whole number, got '" + v + "'";
        return std::nullopt;
      }
      o.seed = s;
    } else if (a == "--record") {
      if (!value(o.recordWav)) return std::nullopt;
    } else if (a == "--mix") {
      if (!value(o.mixCode)) return std::nullopt;
    } else if (a == "--screenshots") {
      if (!value(o.screenshotDir)) return std::nullopt;
    } else if (a == "--screenshot-every") {
      if (!value(v)) return std::nullopt;
      // from_chars also reads "inf" and "nan", and a nan would pass the <= 0 test because
      // comparisons with it are false.
      if (!ParseNum(v, o.screenshotEvery) || !std::isfinite(o.screenshotEvery) || o.screenshotEvery <= 0) {
        error = "--screenshot-every needs a positive number of seconds, got '" + v + "'";
        return std::nullopt;
      }
    } else if (a == "--size") {
      if (!value(v)) return std::nullopt;
      auto x = v.find('x');
      // Split at the first 'x': "1280x720" gives 1280 and 720, while in "100x200x300" the height
      // part "200x300" fails to parse. The npos test has to come first, since npos + 1 is 0 and
      // the whole text would then be read as the height.
      if (x == std::string::npos || !ParseNum(v.substr(0, x), o.width) || !ParseNum(v.substr(x + 1), o.height) ||
          o.width < 64 || o.height < 64 || o.width > 8192 || o.height > 8192) {
        error = "--size needs WIDTHxHEIGHT, got '" + v + "'";
        return std::nullopt;
      }
      // Tells a requested 1280x720 from the same numbers left as defaults.
      o.sizeGiven = true;
    } else {
      error = "unknown option '" + a + "'";
      return std::nullopt;
    }
  }
  // Checked after the loop, so the two options may come in either order.
  if (o.screenshotEvery > 0 && o.screenshotDir.empty()) {
    error = "--screenshot-every needs --screenshots DIR";
    return std::nullopt;
  }
  return o;
}

// Without a script there is nothing to check. Opening the file proves that it can be read, and its
// type is asked of the open descriptor and not of the path, so both answers are about the same
// file.
bool CheckInputFiles(const Options& o, std::string& error) {
  if (o.script.empty()) return true;
  // Non-blocking: a FIFO named as the script must not hang the start.
  int fd = ::open(o.script.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = "--script " + o.script + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  if (!regular) {
    error = "--script " + o.script + ": not a regular file";
    return false;
  }
  return true;
}

}  // namespace glimbo
