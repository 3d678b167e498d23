/*
 * Reads JSON text with one forward-moving cursor, either into a list of key and value entries or
 * only to check it. Both public calls build a Reader over the caller's text. Parse goes through
 * Object, which takes one member at a time through String and Value, while IsValid goes through
 * Valid, which keeps its own stack of open brackets. Two kinds of trouble are kept apart: a false
 * return means the structure is lost and reading stops, whereas a value marked Bad has been
 * stepped over and reading goes on after it. Valid refuses both.
 */
#include "engine/core/FlatJson.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "engine/core/ReadDecimal.h"

namespace engine {

namespace {

constexpr size_t kShownChars = 40;
// Deeper than this a nested value is only counted through, not checked bracket by bracket.
constexpr size_t kCheckedDepth = 256;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Callers pass no surrogates and nothing above U+10FFFF, so the last branch needs four bytes at
// most. U+20AC takes the three-byte branch: 0xE0 | 2, 0x80 | 2, 0x80 | 0x2C, which is E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Printable ASCII only, cut short: safe in any log line.
std::string Shown(std::string_view raw) {
  std::string s;
  for (size_t i = 0; i < raw.size() && s.size() < kShownChars; ++i) {
    const unsigned char c = static_cast<unsigned char>(raw[i]);
    s.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
  }
  if (raw.size() > kShownChars) s += "...";
  return s;
}

// Holds a view and a position, so the text must outlive the reader. The reading methods start at
// the first character of their item and leave i_ just behind it; Object and Valid skip the space
// between items. One reader serves one pass, as nothing sets i_ back to the start.
class Reader {
 public:
  explicit Reader(std::string_view t) : t_(t) {}

  bool Object(std::vector<FlatJson::Entry>& out, std::string& error) {
    Skip();
    if (!Eat('{')) return Broken(error, "not a JSON object");
    Skip();
    if (Eat('}')) return End(error);
    for (;;) {
      Skip();
      FlatJson::Entry e;
      std::string keyWhy;
      const size_t keyFrom = i_;
      // This also refuses a comma before the closing brace: in {"a":1,} the loop comes back here
      // and finds '}' where a quote must be.
      if (Peek() != '"' || !String(e.key, keyWhy)) return Broken(error, "a key is not a text");
      // String dropped the invalid parts of the key, so it is shown from the raw text instead. The
      // count leaves out both quotes: for a five-byte key "a\q" starting at 0, i_ is 5 and the 3
      // bytes from 1 are taken.
      if (!keyWhy.empty()) e.key = Shown(t_.substr(keyFrom + 1, i_ - keyFrom - 2));
      Skip();
      if (!Eat(':')) return Broken(error, "a ':' is missing");
      Skip();
      const size_t from = i_;
      if (!Value(e.value)) return Broken(error, "a value is malformed");
      // Taken before the next Skip, so space after the value is not part of it. It is a view into
      // the caller's text and is good only as long as that text is.
      e.value.written = t_.substr(from, i_ - from);
      e.value.shown = Shown(e.value.written);
      // A bad key spoils its value too, even a well-formed one, and this reason replaces the one
      // the value may have had. The entry is still added, so the caller can report it.
      if (!keyWhy.empty()) {
        e.value.kind = FlatJson::Value::Kind::Bad;
        e.value.why = "has a key that " + keyWhy;
      }
      out.push_back(std::move(e));
      Skip();
      if (Eat(',')) continue;
      if (Eat('}')) return End(error);
      return Broken(error, "a ',' or '}' is missing");
    }
  }

  // One value, whatever its depth, with every part of it well formed; nothing may follow.
  bool Valid() {
    std::string open;  // the brackets still open
    FlatJson::Value v;
    Skip();
    for (;;) {
      const char c = Peek();
      if (c == '{' || c == '[') {
        ++i_;
        Skip();
        // An empty pair counts as a finished value and falls through to the closing loop.
        // Otherwise the bracket goes on the stack and the outer loop reads the first value inside,
        // after its key in an object. In [1,{"a":2}] the stack grows to "[{" and the two closers
        // take it down to nothing.
        if (!Eat(c == '{' ? '}' : ']')) {
          open.push_back(c);
          if (c == '{' && !Key()) return false;
          continue;
        }
      } else if (!Value(v) || v.kind == FlatJson::Value::Kind::Bad) {
        return false;
      }
      // After a value: closing brackets, then a comma or the end.
      for (;;) {
        Skip();
        // With no bracket open the outermost value is done, so only the end of the text is
        // acceptable here.
        if (open.empty()) return i_ == t_.size();
        if (Eat(',')) {
          Skip();
          if (open.back() == '{' && !Key()) return false;
          // Back to the outer loop, which must now find a value. That is what refuses [1,], since
          // Value fails on ']'.
          break;
        }
        if (!Eat(open.back() == '{' ? '}' : ']')) return false;
        open.pop_back();
      }
    }
  }

 private:
  // A member's key and its colon, the value next.
  bool Key() {
    std::string key, why;
    if (Peek() != '"' || !String(key, why) || !why.empty()) return false;
    Skip();
    if (!Eat(':')) return false;
    Skip();
    return true;
  }

  // The '\0' at the end can also be a real byte of the text, which is why Eat and String compare
  // i_ with the size as well.
  char Peek() const { return i_ < t_.size() ? t_[i_] : '\0'; }
  bool Eat(char c) {
    if (Peek() != c || i_ >= t_.size()) return false;
    ++i_;
    return true;
  }
  void Skip() {
    while (i_ < t_.size() && IsSpace(t_[i_])) ++i_;
  }
  bool Broken(std::string& error, const char* what) {
    error = std::string(what) + " (at byte " + std::to_string(i_) + ")";
    return false;
  }
  bool End(std::string& error) {
    Skip();
    if (i_ != t_.size()) return Broken(error, "text follows the object");
    return true;
  }
  bool Literal(std::string_view word) {
    if (t_.substr(i_, word.size()) != word) return false;
    i_ += word.size();
    return true;
  }

  // Picks the reader by the first character. True means the value has been stepped over, even when
  // it is Bad; false means there is no telling where it ends. Expects v.why to be empty, because
  // String keeps a reason that is already there.
  bool Value(FlatJson::Value& v) {
    using K = FlatJson::Value::Kind;
    const char c = Peek();
    if (c == '"') {
      v.kind = K::Text;
      if (!String(v.text, v.why)) return false;
      if (!v.why.empty()) {
        v.kind = K::Bad;
        v.why = "is text that " + v.why;
        v.text.clear();
      }
      return true;
    }
    if (c == '{' || c == '[') {
      v.kind = K::Nested;
      return Nested();
    }
    if (c == '-' || (c >= '0' && c <= '9')) return Number(v);
    if (Literal("true")) {
      v.kind = K::Bool;
      v.boolean = true;
      return true;
    }
    if (Literal("false")) {
      v.kind = K::Bool;
      return true;
    }
    if (Literal("null")) {
      v.kind = K::Null;
      return true;
    }
    return false;
  }

  bool Digits() {
    const size_t from = i_;
    while (i_ < t_.size() && t_[i_] >= '0' && t_[i_] <= '9') ++i_;
    return i_ > from;
  }

  bool Number(FlatJson::Value& v) {
    using K = FlatJson::Value::Kind;
    const size_t from = i_;
    Eat('-');
    // A leading zero stands alone: for 01 only the 0 is taken, and the caller then fails on the 1
    // where it wants a comma or a bracket.
    if (Peek() == '0') {
      ++i_;
    } else if (!Digits()) {
      return false;
    }
    bool whole = true;
    if (Eat('.')) {
      whole = false;
      if (!Digits()) return false;
    }
    if (Peek() == 'e' || Peek() == 'E') {
      whole = false;
      ++i_;
      if (Peek() == '+' || Peek() == '-') ++i_;
      if (!Digits()) return false;
    }
    // strtoll needs a terminated string, which a view into the text is not.
    const std::string token(t_.substr(from, i_ - from));
    errno = 0;
    if (whole) {
      const long long n = std::strtoll(token.c_str(), nullptr, 10);
      // A whole number outside long long is kept as the nearest double: 9223372036854775807 is
      // still an Integer, while one more makes it a BigInteger. errno is cleared beforehand
      // because strtoll leaves it alone on success.
      if (errno != ERANGE) {
        v.kind = K::Integer;
        v.integer = n;
        return true;
      }
      v.kind = K::BigInteger;
      v.number = ReadDecimal(token.c_str());
      return true;
    }
    const double d = ReadDecimal(token.c_str());
    if (!std::isfinite(d)) {
      v.kind = K::Bad;
      v.why = "is not a finite number";
      return true;
    }
    v.kind = K::Number;
    v.number = d;
    return true;
  }

  static int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  bool Hex4(uint32_t& out) {
    if (i_ + 4 > t_.size()) return false;
    out = 0;
    for (int k = 0; k < 4; ++k) {
      const int h = Hex(t_[i_ + k]);
      if (h < 0) return false;
      out = out * 16 + static_cast<uint32_t>(h);
    }
    i_ += 4;
    return true;
  }

  // A string from its opening quote. False only when it never ends (the structure is lost);
  // text that is there but not valid is said in `why`, and the reading goes on after it.
  bool String(std::string& out, std::string& why) {
    out.clear();
    ++i_;  // the opening quote
    while (i_ < t_.size()) {
      const unsigned char c = static_cast<unsigned char>(t_[i_]);
      if (c == '"') {
        ++i_;
        return true;
      }
      if (c == '\\') {
        ++i_;
        const char e = Peek();
        if (i_ >= t_.size()) return false;
        ++i_;
        switch (e) {
          case '"': out.push_back('"'); break;
          case '\\': out.push_back('\\'); break;
          case '/': out.push_back('/'); break;
          case 'b': out.push_back('\b'); break;
          case 'f': out.push_back('\f'); break;
          case 'n': out.push_back('\n'); break;
          case 'r': out.push_back('\r'); break;
          case 't': out.push_back('\t'); break;
          case 'u': {
            uint32_t cp = 0;
            if (!Hex4(cp)) {
              if (why.empty()) why = "has a bad \\u escape";
              break;
            }
            if (cp >= 0xD800 && cp <= 0xDBFF && t_.substr(i_, 2) == "\\u") {
              const size_t at = i_;
              i_ += 2;
              uint32_t low = 0;
              if (Hex4(low) && low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00));
                break;
              }
              i_ = at;
            }
            if (cp >= 0xD800 && cp <= 0xDFFF) {
              if (why.empty()) why = "has half a surrogate pair";
              break;
            }
            AppendUtf8(out, cp);
            break;
          }
          default:
            if (why.empty()) why = "has a bad escape";
        }
        continue;
      }
      if (c < 0x20) {
        if (why.empty()) why = "holds a control character";
        ++i_;
        continue;
      }
      if (c < 0x80) {
        out.push_back(static_cast<char>(c));
        ++i_;
        continue;
      }
      const size_t n = Utf8Length(i_);
      // Only one byte is passed over, so reading picks up again at the next good character, and a
      // quote right after a broken sequence still closes the string.
      if (n == 0) {
        if (why.empty()) why = "is not valid UTF-8";
        ++i_;
        continue;
      }
      out.append(t_.substr(i_, n));
      i_ += n;
    }
    return false;
  }

  // Bytes in the well-formed UTF-8 sequence at `at`, 0 when it is not one.
  size_t Utf8Length(size_t at) const {
    // Bytes past the end read as 0, which is no continuation byte, so a sequence cut off by the
    // end of the text gets length 0.
    const auto b = [&](size_t k) { return at + k < t_.size() ? static_cast<unsigned char>(t_[at + k]) : 0u; };
    const unsigned c = b(0);
    const auto cont = [&](size_t k) { return (b(k) & 0xC0) == 0x80; };
    // C0 and C1 are left out because they could only spell characters below 0x80 in two bytes.
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
      if (!cont(1) || !cont(2)) return 0;
      if (c == 0xE0 && b(1) < 0xA0) return 0;   // overlong
      if (c == 0xED && b(1) >= 0xA0) return 0;  // a surrogate
      return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
      if (!cont(1) || !cont(2) || !cont(3)) return 0;
      if (c == 0xF0 && b(1) < 0x90) return 0;
      if (c == 0xF4 && b(1) >= 0x90) return 0;  // beyond U+10FFFF
      return 4;
    }
    return 0;
  }

  // Steps over a nested array or object, however deep, with no recursion; brackets are
  // matched up to kCheckedDepth, and counted beyond it.
  bool Nested() {
    std::string open;  // the unclosed brackets, up to kCheckedDepth
    size_t depth = 0;
    std::string ignored, why;
    while (i_ < t_.size()) {
      const char c = t_[i_];
      if (c == '"') {
        // Strings are stepped over whole, so that brackets inside them do not count. Their faults
        // are ignored here, and so is everything else between the brackets: [1 2] passes as
        // Nested.
        if (!String(ignored, why)) return false;
        continue;
      }
      ++i_;
      if (c == '{' || c == '[') {
        if (depth < kCheckedDepth) open.push_back(c);
        ++depth;
      } else if (c == '}' || c == ']') {
        if (depth == 0) return false;
        // depth still includes the bracket being closed. With 257 open the closer is only counted,
        // since open holds the first 256; from 256 down each closer must match the top of open.
        if (depth <= kCheckedDepth) {
          if (open.back() != (c == '}' ? '{' : '[')) return false;
          open.pop_back();
        }
        if (--depth == 0) return true;
      }
    }
    return false;
  }

  std::string_view t_;
  size_t i_ = 0;
};

}  // namespace

bool FlatJson::IsValid(std::string_view text) { return Reader(text).Valid(); }

bool FlatJson::Parse(std::string_view text, std::vector<Entry>& out, std::string& error) {
  out.clear();
  Reader r(text);
  if (r.Object(out, error)) return true;
  // Drops the entries read before the failure, so the caller gets either the whole object or
  // nothing.
  out.clear();
  return false;
}

}  // namespace engine
