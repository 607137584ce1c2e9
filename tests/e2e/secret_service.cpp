#include "tests/e2e/secret_service.h"

#include <QDBusConnectionInterface>
#include <stdexcept>

namespace sorvella::e2e {

SecretService::SecretService(DesktopSession& session, const QByteArray& password)
    : session_(session), daemon_(std::make_unique<QProcess>()) {
  daemon_->setProcessEnvironment(session.environment());
  daemon_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // --unlock reads the password from standard input; a fresh home gets a login keyring made
  // with it, which becomes the default collection.
  daemon_->start("gnome-keyring-daemon", {"--foreground", "--unlock", "--components=secrets"});
  if (!daemon_->waitForStarted(10000))
    throw std::runtime_error("gnome-keyring-daemon did not start (is gnome-keyring installed?)");
  daemon_->write(password);
  daemon_->closeWriteChannel();
  const bool up = DesktopSession::poll([&] {
    return daemon_->state() == QProcess::NotRunning ||
           session_.bus().interface()->isServiceRegistered("org.freedesktop.secrets").value();
  });
  if (!up || daemon_->state() == QProcess::NotRunning)
    throw std::runtime_error("the secret service did not come up on the session bus");
}

SecretService::~SecretService() {
  daemon_->terminate();
  if (!daemon_->waitForFinished(5000)) {
    daemon_->kill();
    daemon_->waitForFinished(5000);
  }
}

QByteArray SecretService::search(const QStringList& attributes) {
  const ToolResult r =
      session_.runTool("secret-tool", QStringList{"search", "--all", "--unlock"} + attributes);
  // secret-tool writes the attributes to standard error and the secret to standard output.
  return r.err + r.out;
}

}  // namespace sorvella::e2e
