// Selecting from an asynchronous provider without a second build at its first value.
#pragma once

#include <type_traits>
#include <utility>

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

}  // namespace sorvella
