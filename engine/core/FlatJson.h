#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A JSON object of plain values (numbers, texts, true/false), read key by key without
// recursion: a value that cannot be read (a number no double holds, text that is not UTF-8,
// a nested array or object at any depth) costs only its own key. Memory stays within the
// size of the text.
struct FlatJson {
  struct Value {
    enum class Kind { Integer, BigInteger, Number, Text, Bool, Null, Nested, Bad };
    Kind kind = Kind::Null;
    long long integer = 0;  // Integer
    double number = 0;      // Number, and BigInteger as near as a double comes
    bool boolean = false;
    std::string text;   // Text
    std::string why;    // Bad: what is wrong with it
    std::string shown;  // the value as written, cut short and made printable, for messages
    std::string_view written;  // the value as written: a view into the text parsed
  };
  struct Entry {
    std::string key;  // made printable when the key itself is not valid text
    Value value;
  };

  // False, with `error`, when the text is not one JSON object. Entries come in the order
  // written, a repeated key as often as it is there (the last one counts).
  static bool Parse(std::string_view text, std::vector<Entry>& out, std::string& error);

  // True when the whole text is one valid JSON value at every depth: every text valid UTF-8
  // with good escapes, every number finite. Checked without recursion.
  static bool IsValid(std::string_view text);
};

}  // namespace engine
