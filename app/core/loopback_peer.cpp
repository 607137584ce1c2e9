#include "core/loopback_peer.h"

#include "core/log.h"

namespace sorvella {

std::optional<QUrl> loopbackPeer(const QString& text) {
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != u"http") return std::nullopt;
  // Compared as written: a host name such as "localhost" resolves through files the user's
  // environment can change.
  const QString host = url.host();
  if (host != u"127.0.0.1" && host != u"::1") return std::nullopt;
  if (url.port() <= 0 || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
    return std::nullopt;
  if (!url.path().isEmpty() && !url.path().startsWith(u'/')) return std::nullopt;
  return url;
}

QUrl webRootFor(const char* variable, const QUrl& builtIn) {
  const QString value = qEnvironmentVariable(variable);
  if (value.isEmpty()) return builtIn;
  if (auto peer = loopbackPeer(value)) {
    qCInfo(lcStartup).noquote() << QStringLiteral("%1: using the peer on the loopback interface")
                                       .arg(QLatin1String(variable));
    return *peer;
  }
  // The value itself stays out of the log: it could carry a user name or a password.
  qCWarning(lcStartup).noquote()
      << QStringLiteral(
             "%1 ignored: only http://127.0.0.1:PORT or http://[::1]:PORT is "
             "honoured; the built-in address is used")
             .arg(QLatin1String(variable));
  return builtIn;
}

}  // namespace sorvella
