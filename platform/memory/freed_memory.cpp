/*
 * Trims the heap on Qt's global thread pool, one run at a time.
 */
#include "platform/memory/freed_memory.h"

#include <malloc.h>

#include <QMutex>
#include <QtConcurrent>

namespace sorvella::platform {

QFuture<void> releaseFreedMemory() {
  static QMutex lock;
  static QFuture<void> running;
  // Held across check and start, so two callers cannot both launch a trim.
  const QMutexLocker locked(&lock);
  if (running.isRunning()) return running;
  running = QtConcurrent::run([] { malloc_trim(0); });
  return running;
}

}  // namespace sorvella::platform
