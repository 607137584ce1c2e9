#include "platform/models/keyed_list_diff.h"

#include <algorithm>

namespace sorvella::platform::keyed_list_detail {

// Patience sorting: O(n log n), the tails of the best run of each length, and for each element
// the one before it in its best run.
std::vector<bool> longestIncreasing(const std::vector<qsizetype>& sequence) {
  std::vector<size_t> tails;
  std::vector<qsizetype> previous(sequence.size(), -1);
  for (size_t i = 0; i < sequence.size(); ++i) {
    const auto it = std::lower_bound(tails.begin(), tails.end(), sequence[i],
                                     [&](size_t t, qsizetype v) { return sequence[t] < v; });
    if (it != tails.begin()) previous[i] = qsizetype(*(it - 1));
    if (it == tails.end())
      tails.push_back(i);
    else
      *it = i;
  }
  std::vector<bool> inRun(sequence.size(), false);
  for (qsizetype i = tails.empty() ? -1 : qsizetype(tails.back()); i >= 0; i = previous[size_t(i)])
    inRun[size_t(i)] = true;
  return inRun;
}

// A view handles a few dozen moves at the cost of a few rows each; past that, and once most
// rows are out of place, the order is a new one and a reset is cheaper and no surprise.
bool worthMoving(qsizetype moves, qsizetype kept) {
  return moves <= 32 || moves * 2 <= kept;
}

}  // namespace sorvella::platform::keyed_list_detail
