// Selecting from an asynchronous provider without a second build at its first value.
#pragma once

#include <type_traits>
#include <utility>

#include "state/tracks_state.h"

#include <qcoro/qcorotask.h>

#include "platform/reactive/reactive.h"

namespace sorvella {

// Awaits `select(data)` of an asynchronous provider; the caller is rebuilt only when that
// selection changes. The data is awaited before the selection is taken, so the first data of
// a provider that is still loading does not count as a change that rebuilds the caller.
//
// Make the task in a statement of its own and then await it: GCC 12 destroys a temporary with
// a destructor (such as a lambda holding a key) inside a co_await expression twice.
template <typename P, typename S>
auto selectData(platform::Ref& ref, const P& provider, S select) -> QCoro::Task<std::remove_cvref_t<
    decltype(select(std::declval<const typename platform::detail::ProviderOf<P>::DataType&>()))>> {
  auto first = ref.readFuture(provider);
  co_await std::move(first);
  auto selected = ref.selectFuture(provider, std::move(select));
  co_return co_await std::move(selected);
}

// A catalogue map as a reader sees it: two selections are equal when they view the same load
// and every value that differs between them looks alike to `shown` (a comparison of the parts
// the reader shows). A counted play, which changes two numbers of a track and its album, then
// rebuilds no reader that shows neither.
template <typename Map, typename Shown>
struct SameShownValues {
  Map map;
  Shown shown;
  bool operator==(const SameShownValues& o) const {
    const auto changes = map.changesSince(o.map);
    if (!changes) return false;
    for (const auto& [before, after] : *changes) {
      if (!shown(*before, *after)) return false;
    }
    return true;
  }
};

}  // namespace sorvella
