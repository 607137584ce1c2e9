// `TagWriting`, the notifier of `tagWritingProvider`: the one queue of tag edits for the whole
// program. Edits are applied through Tracks::applyUpdate 3 seconds after the last one, in the
// order they came; an edit repeating the field and tracks of the edit just before it replaces
// that edit, so typing a word costs one write.
//
// Flushes run one after the other, so two writes of one field always land in the order they
// were made. A write that fails, or leaves some of its files as they were, is logged and
// reported in `lastError` (naming those files and why); the flush goes on with the rest and
// `isBusy` always ends. When the application is about to quit, what is pending
// is written at once (installTagWriteFlushOnQuit).
#pragma once

#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "platform/async/completer.h"
#include "platform/reactive/reactive.h"
#include "state/tag_field.h"

namespace sorvella {

struct PendingTagWrite {
  TagField field = TagField::title;
  QList<qint64> ids;  // in insertion order, no repeats
  std::optional<QString> value;

  bool operator==(const PendingTagWrite&) const = default;
};

// A one-shot timer; cancelling one that has fired does nothing.
class TagWriteTimer {
 public:
  virtual ~TagWriteTimer() = default;
  virtual void cancel() = 0;
};
using TagWriteTimerFactory = std::function<std::shared_ptr<TagWriteTimer>(
    std::chrono::milliseconds delay, std::function<void()> onExpiry)>;

// Where the queue's timers come from: Qt timers on the UI thread; tests put their own.
extern const platform::Provider<TagWriteTimerFactory> tagWriteTimerFactoryProvider;

// Compared by identity: every replacement notifies.
class TagWriterState {
 public:
  bool isBusy = false;
  QList<PendingTagWrite> pendingWrites;
  // The timer of the last queued edit; kept after it fired.
  std::shared_ptr<TagWriteTimer> timer;
  // What the last failing write said, for the user; empty when nothing failed since the last
  // flush that began.
  QString lastError;
  // The tracks that write was for: only an editor of one of them shows the message.
  QList<qint64> lastErrorTrackIds;

  struct Changes {
    std::optional<bool> isBusy;
    std::optional<QList<PendingTagWrite>> pendingWrites;
    std::optional<std::shared_ptr<TagWriteTimer>> timer;
    std::optional<QString> lastError;
    std::optional<QList<qint64>> lastErrorTrackIds;
  };
  TagWriterState copyWith(Changes changes) const;
};

class TagWriting : public platform::Notifier<TagWriterState> {
 public:
  static constexpr std::chrono::milliseconds kQuietPeriod{3000};

  TagWriterState build(platform::Ref& ref) override;

  // Queues one edit and (re)starts the 3-second wait; completes once the state holds it.
  QCoro::Task<void> queueWrite(TagField field, QList<qint64> ids, std::optional<QString> value);

  // Writes what is pending now, without waiting for the timer; completes when every flush,
  // this one and those before it, has ended.
  QCoro::Task<void> flushNow();

  // A new 3-second timer whose expiry flushes; internal.
  std::shared_ptr<TagWriteTimer> _makeTimer();
  // Applies the pending writes once every earlier flush has ended; internal.
  QCoro::Task<void> _flushPendingWrites();

 private:
  QCoro::Task<void> applyAll(QList<PendingTagWrite> writes);

  // The flush that runs or waits last; a new flush starts when it has ended.
  std::optional<platform::SharedFuture<void>> lastFlush_;
  int runningFlushes_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

inline const auto tagWritingProvider =
    platform::NotifierProvider<TagWriting>::keepAlive("tagWritingProvider");

// What the user is told about a write that failed with `error`: the value itself when it is
// what the files refuse ("The year 99999999999 is too large."), else the field, the tracks and
// the reason.
QString failedWriteMessage(const PendingTagWrite& write, std::exception_ptr error);

// When the application is about to quit, writes the pending edits of `container` and waits
// for them (the whole flush) at most `limit`, running the event loop meanwhile.
void installTagWriteFlushOnQuit(platform::ProviderContainer* container,
                                std::chrono::milliseconds limit = std::chrono::seconds(20));
// The same wait, for the caller to run at its own moment; true when everything was written.
bool flushTagWritesBlocking(platform::ProviderContainer& container,
                            std::chrono::milliseconds limit);

}  // namespace sorvella
