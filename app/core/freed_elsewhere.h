// Shared values that are costly to free (indexes over the whole catalogue) are freed on a pool
// thread: dropping the one made for the catalogue before a change frees a hundred thousand
// strings, which would hold up the UI thread for tens of milliseconds.
#pragma once

#include <QCoreApplication>
#include <QThreadPool>
#include <memory>
#include <utility>

namespace sorvella {

template <typename T, typename... Args>
std::shared_ptr<const T> makeFreedElsewhere(Args&&... args) {
  return std::shared_ptr<const T>(new T(std::forward<Args>(args)...), [](const T* value) {
    if (QCoreApplication::instance() && !QCoreApplication::closingDown()) {
      QThreadPool::globalInstance()->start([value] { delete value; });
    } else {
      delete value;
    }
  });
}

}  // namespace sorvella
