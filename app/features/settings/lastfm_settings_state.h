// The state of the "Last FM" settings section: the web-authentication flow that links an
// account (a token, the authorisation page in the browser, then the session), and signing out.
//
// The token and the error message live as long as the section. A request that succeeds clears
// an earlier error message, so a failure once does not stay on screen for good. A session key
// that cannot be stored (no secret service) says so in the error box, and nothing is stored.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

#include "platform/reactive/reactive.h"

namespace sorvella {

class LastFmSettingsState : public QObject {
  Q_OBJECT
  QML_ELEMENT

  Q_PROPERTY(bool hasToken READ hasToken NOTIFY changed)
  Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
  Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
  Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
  Q_PROPERTY(QString buttonLabel READ buttonLabel NOTIFY changed)

 public:
  explicit LastFmSettingsState(QObject* parent = nullptr,
                               platform::ProviderContainer* container = nullptr);

  bool hasToken() const { return token_.has_value(); }
  bool signedIn() const { return sessionKeyStored_; }
  QString errorMessage() const { return errorMessage_.value_or(QString()); }
  QString statusText() const;
  QString buttonLabel() const;

  // The button: sign out when a key is stored, else request a session while a token is held,
  // else request a token. Returns at once.
  Q_INVOKABLE void press();
  // The same, for callers that wait for the outcome.
  QCoro::Task<void> act();

  QCoro::Task<void> getAuthToken();
  QCoro::Task<void> getSession();
  QCoro::Task<void> signOut();

 signals:
  void changed();

 private:
  void setError(std::optional<QString> message);

  platform::ProviderContainer* container_;
  platform::Subscription keySubscription_;
  platform::Subscription userSubscription_;
  std::optional<QString> token_;
  std::optional<QString> errorMessage_;
  std::optional<QString> user_;
  bool sessionKeyStored_ = false;
};

}  // namespace sorvella
