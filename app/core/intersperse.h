// A list with separators between its items.
#pragma once

#include <iterator>
#include <type_traits>
#include <vector>

namespace sorvella {

// The items with separator(i) after item i, none after the last: a, sep(0), b, sep(1), c.
template <typename Range, typename Separator>
auto intersperse(const Range& items, Separator separator) {
  using T = std::remove_cvref_t<decltype(*std::begin(items))>;
  std::vector<T> out;
  int i = 0;
  for (const auto& item : items) {
    if (i > 0) out.push_back(separator(i - 1));
    out.push_back(item);
    ++i;
  }
  return out;
}

}  // namespace sorvella
