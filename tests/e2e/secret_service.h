// The desktop's secret service for an end-to-end test: gnome-keyring-daemon on the session's
// bus, with a login keyring made and unlocked with a test password, as logging in to a desktop
// does. It lives in the session's home and runtime folders and stops when destroyed; a session
// without one has no secret service at all (its bus starts none on demand).
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <memory>

#include "tests/e2e/desktop_session.h"

namespace sorvella::e2e {

class SecretService {
 public:
  // Starts the daemon and waits until it owns org.freedesktop.secrets; fails the test when it
  // does not come up.
  explicit SecretService(DesktopSession& session,
                         const QByteArray& password = "e2e keyring password");
  ~SecretService();
  SecretService(const SecretService&) = delete;
  SecretService& operator=(const SecretService&) = delete;

  // What `secret-tool search --all` prints for the items whose attributes match `attributes`
  // (name, value, name, value, ...): each item's label, attributes and secret.
  QByteArray search(const QStringList& attributes);

 private:
  DesktopSession& session_;
  std::unique_ptr<QProcess> daemon_;
};

}  // namespace sorvella::e2e
