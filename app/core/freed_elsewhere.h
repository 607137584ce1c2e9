// Shared values that are costly to free (indexes over the whole catalogue) are freed on a pool
// thread: dropping the one made for the catalogue before a change frees a hundred thousand
// strings, which would hold up the UI thread for tens of milliseconds.
#pragma once

#include <QCoreApplication>
#include <QThreadPool>
#include <memory>
#include <utility>

namespace sorvella {

// Deletes `value` on a pool thread while the application runs; at once while it closes down,
// when the pool may no longer take work.
template <typename T>
void deleteElsewhere(T* value) {
  if (QCoreApplication::instance() && !QCoreApplication::closingDown()) {
    QThreadPool::globalInstance()->start([value] { delete value; });
  } else {
    delete value;
  }
}

// Shared ownership of `value`, freed on a pool thread.
template <typename T>
std::shared_ptr<const T> freedElsewhere(const T* value) {
  return std::shared_ptr<const T>(value, [](const T* v) { deleteElsewhere(v); });
}

// Frees `value` (taken from the caller) on a pool thread. A value sharing its data (a QList, a
// QHash) frees it there only when it holds the last reference.
template <typename T>
void freeElsewhere(T&& value) {
  deleteElsewhere(new std::decay_t<T>(std::forward<T>(value)));
}

template <typename T, typename... Args>
std::shared_ptr<const T> makeFreedElsewhere(Args&&... args) {
  return freedElsewhere<T>(new T(std::forward<Args>(args)...));
}

}  // namespace sorvella
