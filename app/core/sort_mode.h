// Sort directions and sorting a sequence by a key in a direction, with further keys for ties.
#pragma once

#include <QString>
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace sorvella {

enum class SortMode { asc, desc };

QString nameOf(SortMode mode);    // "asc" / "desc", the stored form
QString toString(SortMode mode);  // "SortMode.asc"
std::optional<SortMode> sortModeFromName(const QString& name);

// Items sorted by keys compared in their natural order (texts by UTF-16 code units, numbers by
// value, date-times by time). The first key runs in the given mode; each key added with
// `thenBy` orders only items whose earlier keys are equal, in its own mode. The sort is stable.
//
//   auto sorted = sortedByMode(albums, SortMode::desc, [](const Album& a) { return a.playCount; })
//                     .thenBy(SortMode::desc, [](const Album& a) { return a.year.value_or(0); })
//                     .toList();
template <typename T>
class SortedByMode {
 public:
  using Compare = std::function<int(const T&, const T&)>;

  SortedByMode(std::vector<T> items, std::vector<Compare> keys)
      : items_(std::move(items)), keys_(std::move(keys)) {}

  template <typename Selector>
  SortedByMode thenBy(SortMode mode, Selector selector) && {
    keys_.push_back(makeCompare(mode, std::move(selector)));
    return SortedByMode(std::move(items_), std::move(keys_));
  }

  std::vector<T> toList() && {
    std::stable_sort(items_.begin(), items_.end(), [this](const T& a, const T& b) {
      for (const Compare& key : keys_) {
        const int c = key(a, b);
        if (c != 0) return c < 0;
      }
      return false;
    });
    return std::move(items_);
  }

  template <typename Selector>
  static Compare makeCompare(SortMode mode, Selector selector) {
    return [mode, selector = std::move(selector)](const T& a, const T& b) {
      const auto ka = selector(a);
      const auto kb = selector(b);
      const int c = ka < kb ? -1 : (kb < ka ? 1 : 0);
      return mode == SortMode::asc ? c : -c;
    };
  }

 private:
  std::vector<T> items_;
  std::vector<Compare> keys_;
};

template <typename Range, typename Selector>
auto sortedByMode(const Range& items, SortMode mode, Selector selector) {
  using T = std::remove_cvref_t<decltype(*std::begin(items))>;
  std::vector<T> copy(std::begin(items), std::end(items));
  std::vector<typename SortedByMode<T>::Compare> keys;
  keys.push_back(SortedByMode<T>::makeCompare(mode, std::move(selector)));
  return SortedByMode<T>(std::move(copy), std::move(keys));
}

}  // namespace sorvella
