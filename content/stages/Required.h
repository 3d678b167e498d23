#pragma once
// A field of a record (a genre, a look) that every entry must give: it has no default, so an
// entry that leaves it out does not compile.
namespace stages {

template <class T>
struct Required {
  constexpr Required(T v) : value(v) {}  // NOLINT: implicit on purpose, for the record's braces
  T value;
};

}  // namespace stages
