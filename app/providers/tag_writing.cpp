/*
 * Holds tag edits back until typing pauses, then hands them to Tracks::applyUpdate in batches.
 * queueWrite puts an edit and a fresh timer into the state; expiry, or flushNow, moves the pending
 * list into a flush, which waits for the flush before it and then writes edit by edit. Failures
 * become text in the state instead of stopping the batch. Coroutines can outlive the notifier, so
 * after a suspension they check a weak copy of alive_ before touching members. At quit, a blocking
 * variant spins the event loop until the flush ends or the limit passes.
 */
#include "providers/tag_writing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

#include "core/log.h"
#include "providers/file_write_failures.h"
#include "providers/tracks.h"
#include "src/bridge/api/tag_bridge_errors.h"

namespace sorvella {
namespace {

// Destroying the object stops the wait as well, so whoever needs the expiry must hold the shared
// pointer; the queue keeps it in its state.
class QtTagWriteTimer : public TagWriteTimer {
 public:
  QtTagWriteTimer(std::chrono::milliseconds delay, std::function<void()> onExpiry) {
    timer_.setSingleShot(true);
    timer_.setInterval(delay);
    QObject::connect(&timer_, &QTimer::timeout, std::move(onExpiry));
    timer_.start();
  }
  void cancel() override { timer_.stop(); }

 private:
  QTimer timer_;
};

QString describeWrite(const PendingTagWrite& write) {
  const QString label = labelText(write.field);
  return write.ids.size() == 1 ? QStringLiteral("%1 of 1 track").arg(label)
                               : QStringLiteral("%1 of %2 tracks").arg(label).arg(write.ids.size());
}

// What is wrong with a number the user typed, when that is why the write failed.
std::optional<QString> refusedNumber(const PendingTagWrite& write, std::exception_ptr error) {
  if (tagFieldKind(write.field) != TagFieldKind::number || !write.value) return std::nullopt;
  const QString text = write.value->trimmed();
  if (text.isEmpty()) return std::nullopt;
  // The two-argument arg() fills both places in one pass, so a "%1" typed by the user stays as it
  // is.
  const QString subject = QStringLiteral("The %1 %2").arg(labelText(write.field).toLower(), text);
  static const QRegularExpression digits(QStringLiteral("^[+]?[0-9]+$"));
  const std::optional<qint64> number = parseTagFieldNumber(text);
  if (!number) {
    // Digits past what 64 bits hold are a number too, only a far too large one.
    return digits.match(text).hasMatch() ? subject + QStringLiteral(" is too large.")
                                         : subject + QStringLiteral(" is not a number.");
  }
  // Rethrowing is how the type behind an exception_ptr is tested. Only an argument error blames
  // the number; anything else, such as a disk failure, falls through to the general message.
  try {
    std::rethrow_exception(error);
  } catch (const TagBridgeArgumentError&) {
    // The number fits 64 bits here and was still refused, so its sign tells why: -5 "cannot be
    // negative", 99999999999 "is too large".
    return *number < 0 ? subject + QStringLiteral(" cannot be negative.")
                       : subject + QStringLiteral(" is too large.");
  } catch (...) {
  }
  return std::nullopt;
}

}  // namespace

QString failedWriteMessage(const PendingTagWrite& write, std::exception_ptr error) {
  if (auto refused = refusedNumber(write, error)) return *refused;
  const QString tracks = write.ids.size() == 1 ? QStringLiteral("1 track")
                                               : QStringLiteral("%1 tracks").arg(write.ids.size());
  return QStringLiteral("The %1 of %2 could not be written: %3")
      .arg(labelText(write.field).toLower(), tracks, platform::describeError(error));
}

const platform::Provider<TagWriteTimerFactory> tagWriteTimerFactoryProvider =
    platform::Provider<TagWriteTimerFactory>::keepAlive(
        "tagWriteTimerFactoryProvider", [](platform::Ref&) -> TagWriteTimerFactory {
          return [](std::chrono::milliseconds delay, std::function<void()> onExpiry) {
            return std::make_shared<QtTagWriteTimer>(delay, std::move(onExpiry));
          };
        });

// An unset optional keeps the old value, while a set but empty one clears it: a flush passes
// QString() to erase the last error.
TagWriterState TagWriterState::copyWith(Changes changes) const {
  TagWriterState next = *this;
  if (changes.isBusy) next.isBusy = *changes.isBusy;
  if (changes.pendingWrites) next.pendingWrites = std::move(*changes.pendingWrites);
  if (changes.timer) next.timer = std::move(*changes.timer);
  if (changes.lastError) next.lastError = std::move(*changes.lastError);
  if (changes.lastErrorTrackIds) next.lastErrorTrackIds = std::move(*changes.lastErrorTrackIds);
  return next;
}

TagWriterState TagWriting::build(platform::Ref&) {
  return TagWriterState();
}

QCoro::Task<void> TagWriting::queueWrite(TagField field, QList<qint64> ids,
                                         std::optional<QString> value) {
  // The old wait must end first, or it would flush in the middle of the new quiet period.
  if (state().timer) state().timer->cancel();
  QList<PendingTagWrite> pending = state().pendingWrites;
  // Only the last entry may be replaced. For title, year, title on the same tracks all three stay,
  // since merging the titles would change the order of writes. The ids are compared as lists, so
  // the same tracks in another order count as a different edit.
  if (!pending.isEmpty() && pending.last().field == field && pending.last().ids == ids) {
    pending.removeLast();
  }
  pending.append(PendingTagWrite{field, std::move(ids), std::move(value)});
  std::shared_ptr<TagWriteTimer> timer = _makeTimer();
  setState(state().copyWith({.pendingWrites = std::move(pending), .timer = std::move(timer)}));
  co_return;
}

std::shared_ptr<TagWriteTimer> TagWriting::_makeTimer() {
  const TagWriteTimerFactory factory = ref().read(tagWriteTimerFactoryProvider);
  const std::weak_ptr<bool> alive = alive_;
  return factory(kQuietPeriod, [this, alive] {
    // Once the notifier is gone its alive_ is too, and `this` must not be used.
    if (alive.expired()) return;
    platform::detach(_flushPendingWrites(), [](std::exception_ptr error) {
      qCCritical(lcTagging).noquote() << withError(QStringLiteral("Writing tags failed"), error);
    });
  });
}

QCoro::Task<void> TagWriting::_flushPendingWrites() {
  QList<PendingTagWrite> copy = state().pendingWrites;
  if (copy.isEmpty()) co_return;
  // The list is emptied before the first suspension, so an edit queued while this flush waits or
  // writes goes to the next flush and is not written twice.
  setState(state().copyWith({.isBusy = true,
                             .pendingWrites = QList<PendingTagWrite>(),
                             .lastError = QString(),
                             .lastErrorTrackIds = QList<qint64>()}));

  // One flush after the other: a later edit of a field never lands before an earlier one.
  const std::weak_ptr<bool> alive = alive_;
  platform::Completer<void> done;
  // Each flush leaves its own future as the tail and takes the one before: with A running, B
  // awaits A and C awaits B. No suspension may come between reading the tail and replacing it, or
  // two flushes could wait for the same one and run together.
  std::optional<platform::SharedFuture<void>> previous = std::exchange(lastFlush_, done.future());
  ++runningFlushes_;
  if (previous) co_await *previous;
  if (alive.expired()) co_return;

  auto applying = applyAll(std::move(copy));
  co_await std::move(applying);
  if (alive.expired()) co_return;

  --runningFlushes_;
  // With flushes still waiting the count stays above zero, so isBusy does not flicker between
  // them.
  setState(state().copyWith({.isBusy = runningFlushes_ > 0}));
  // Completed last, so that the state is settled before the next flush or flushNow goes on.
  done.complete();
}

// Taken by value: the coroutine's frame owns the list, which keeps `write` valid across
// suspensions.
QCoro::Task<void> TagWriting::applyAll(QList<PendingTagWrite> writes) {
  const std::weak_ptr<bool> alive = alive_;
  for (const PendingTagWrite& write : writes) {
    if (alive.expired()) co_return;
    Tracks& tracks = ref().notifier(tracksProvider);
    try {
      auto applying = tracks.applyUpdate(
          write.field, QSet<qint64>(write.ids.begin(), write.ids.end()), write.value);
      const WriteOutcome outcome = co_await std::move(applying);
      if (!outcome) {
        // The files that were written took the edit; these kept their old tag and row.
        const QString message = fileWriteFailureMessage(
            QStringLiteral("write %1 into").arg(labelText(write.field)), outcome, write.ids.size());
        if (alive.expired()) co_return;
        setState(state().copyWith({.lastError = message, .lastErrorTrackIds = write.ids}));
      }
    } catch (...) {
      const std::exception_ptr error = std::current_exception();
      qCCritical(lcTagging).noquote() << QStringLiteral("Could not write %1: %2")
                                             .arg(describeWrite(write), describeError(error));
      // The log line above needs only the frame's own data, so a failure is logged even when the
      // notifier has gone; setting the state needs it alive.
      if (alive.expired()) co_return;
      setState(state().copyWith(
          {.lastError = failedWriteMessage(write, error), .lastErrorTrackIds = write.ids}));
    }
  }
}

QCoro::Task<void> TagWriting::flushNow() {
  if (state().timer) state().timer->cancel();
  auto flushing = _flushPendingWrites();
  co_await std::move(flushing);
  // With nothing pending the call above returns at once although an earlier flush may still be
  // writing, so the tail is awaited too. It is copied because a flush starting meanwhile replaces
  // lastFlush_.
  if (lastFlush_) {
    const platform::SharedFuture<void> last = *lastFlush_;
    co_await last;
  }
}

bool flushTagWritesBlocking(platform::ProviderContainer& container,
                            std::chrono::milliseconds limit) {
  // Nothing was ever queued when the queue does not exist.
  if (!container.exists(tagWritingProvider)) return true;
  TagWriting& writing = container.notifier(tagWritingProvider);
  if (writing.state().pendingWrites.isEmpty() && !writing.state().isBusy) return true;

  // Shared because the flush may still be running, and set the flag later, after this function has
  // given up at the limit.
  auto done = std::make_shared<bool>(false);
  // The lambda captures nothing: its arguments are kept in the coroutine's frame, whereas captures
  // would die with the temporary lambda at the first suspension.
  platform::detach(
      [](TagWriting& w, std::shared_ptr<bool> finished) -> QCoro::Task<void> {
        auto flushing = w.flushNow();
        co_await std::move(flushing);
        *finished = true;
      }(writing, done),
      [done](std::exception_ptr error) {
        qCCritical(lcTagging).noquote()
            << withError(QStringLiteral("Writing tags before quitting failed"), error);
        *done = true;
      });
  QElapsedTimer elapsed;
  elapsed.start();
  // Blocking the thread outright would stall the flush, whose continuations need the event loop to
  // run.
  while (!*done && elapsed.elapsed() < limit.count()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  }
  if (!*done) {
    qCCritical(lcTagging).noquote()
        << QStringLiteral(
               "Quitting before the tag edits were written: they took longer "
               "than %1 s")
               .arg(limit.count() / 1000);
  }
  return *done;
}

void installTagWriteFlushOnQuit(platform::ProviderContainer* container,
                                std::chrono::milliseconds limit) {
  auto* app = QCoreApplication::instance();
  if (!app || !container) return;
  QPointer<platform::ProviderContainer> guarded(container);
  // With the container as context, the connection ends when the container is destroyed.
  QObject::connect(app, &QCoreApplication::aboutToQuit, container, [guarded, limit] {
    if (guarded) flushTagWritesBlocking(*guarded, limit);
  });
}

}  // namespace sorvella
