// What PlaybackFailureBar shows: the latest playback failure, from the moment it is reported
// until it is dismissed (or a later one replaces it).
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include "platform/reactive/reactive.h"

namespace sorvella {

class PlaybackFailureState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString message READ message NOTIFY changed)
  Q_PROPERTY(bool shown READ shown NOTIFY changed)

 public:
  explicit PlaybackFailureState(QObject* parent = nullptr);
  // Follows `container` (the root container when null).
  explicit PlaybackFailureState(platform::ProviderContainer* container, QObject* parent = nullptr);

  QString message() const { return message_; }
  bool shown() const { return shown_; }
  Q_INVOKABLE void dismiss();

 signals:
  void changed();

 private:
  platform::Subscription subscription_;
  QString message_;
  bool shown_ = false;
};

}  // namespace sorvella
