// Shared values that are costly to free (indexes over the whole catalogue) are freed on a pool
// thread: dropping the one made for the catalogue before a change frees a hundred thousand
// strings, which would hold up the UI thread for tens of milliseconds.
#pragma once

#include <QCoreApplication>
#include <QThreadPool>
#include <memory>
#include <utility>

namespace sorvella {

// Shared ownership of `value`, freed on a pool thread.
template <typename T>
std::shared_ptr<const T> freedElsewhere(const T* value) {
  return std::shared_ptr<const T>(value, [](const T* v) {
    if (QCoreApplication::instance() && !QCoreApplication::closingDown()) {
      QThreadPool::globalInstance()->start([v] { delete v; });
    } else {
      delete v;
    }
  });
}

template <typename T, typename... Args>
std::shared_ptr<const T> makeFreedElsewhere(Args&&... args) {
  return freedElsewhere<T>(new T(std::forward<Args>(args)...));
}

}  // namespace sorvella
