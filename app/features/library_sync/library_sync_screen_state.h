// The state behind `LibrarySyncScreen`: what it shows of the sync state, and its commands.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include "platform/reactive/reactive.h"
#include "state/library_sync_state.h"

namespace sorvella {

class LibrarySyncScreenState : public QObject {
  Q_OBJECT
  QML_ELEMENT

  Q_PROPERTY(QString host READ host NOTIFY changed)
  Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
  // Listing or syncing: the spinner shows, "Cancel" in place of "Prepare"'s use and "Sync".
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  // The four counts as shown ("-" when not known).
  Q_PROPERTY(QString localFiles READ localFiles NOTIFY changed)
  Q_PROPERTY(QString remoteFiles READ remoteFiles NOTIFY changed)
  Q_PROPERTY(QString toDelete READ toDelete NOTIFY changed)
  Q_PROPERTY(QString toSync READ toSync NOTIFY changed)
  Q_PROPERTY(bool prepareEnabled READ prepareEnabled NOTIFY changed)
  Q_PROPERTY(bool syncEnabled READ syncEnabled NOTIFY changed)

 public:
  explicit LibrarySyncScreenState(QObject* parent = nullptr,
                                  platform::ProviderContainer* container = nullptr);

  QString host() const { return state_.host; }
  QString errorMessage() const { return state_.errorMessage.value_or(QString()); }
  bool busy() const;
  QString localFiles() const;
  QString remoteFiles() const;
  QString toDelete() const;
  QString toSync() const;
  bool prepareEnabled() const { return !state_.host.trimmed().isEmpty() && !busy(); }
  bool syncEnabled() const { return !state_.host.trimmed().isEmpty() && state_.hasWork(); }

  Q_INVOKABLE void setHost(const QString& host);
  Q_INVOKABLE void prepare();
  Q_INVOKABLE void sync();
  Q_INVOKABLE void cancel();

 signals:
  void changed();

 private:
  platform::ProviderContainer* container_;
  platform::Subscription subscription_;
  LibrarySyncState state_;
};

}  // namespace sorvella
