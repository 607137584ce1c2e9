/*
 * Drives the Last.fm sign-in and sign-out behind one button. press() starts act(), which picks the
 * step from two members: a stored session key means sign out, a held token means ask for the
 * session, and neither means fetch a token and open the authorisation page. The session key and
 * user name shown come from subscriptions to the container, not from the steps themselves, so a
 * step writes to the store or the row and the display follows. All properties share the one
 * changed() signal.
 */
#include "features/settings/lastfm_settings_state.h"

#include <QPointer>

#include "core/lastfm_config.h"
#include "core/log.h"
#include "platform/channels/crash_reports.h"
#include "platform/channels/services.h"
#include "platform/reactive/qml_container.h"
#include "providers/app_state_persistence.h"
#include "services/credential_store.h"
#include "services/lastfm_api_client.h"
#include "services/lastfm_session_key.h"

namespace sorvella {

namespace {

// Shown both when the request throws and when it returns no token.
const QString kTokenFailed = QStringLiteral("Unable to fetch auth token from LastFM");
// The key store's own words name D-Bus interfaces and error codes; the user needs to know what
// did not happen and what to look at. The details go to the log.
const QString kKeepFailed = QStringLiteral(
    "Signed in to Last.fm, but Sorvella could not keep the sign-in in the system's password "
    "store. Make sure a keyring is running and unlocked, then sign in again.");
const QString kForgetFailed = QStringLiteral(
    "Sorvella could not remove the Last.fm sign-in from the system's password store. Make sure "
    "a keyring is running and unlocked, then try again.");

}  // namespace

LastFmSettingsState::LastFmSettingsState(QObject* parent, platform::ProviderContainer* container)
    : QObject(parent), container_(platform::containerForQml(container)) {
  // Without a container the subscriptions are never made, and the three request steps return at
  // once.
  if (!container_) return;
  keySubscription_ = container_->listenSelect(
      lastFmSessionKeyProvider,
      [](const platform::AsyncValue<std::optional<QString>>& v) {
        // Two conditions: the provider has a value, and that value holds a key. While it is
        // loading or has failed, the section counts as signed out.
        return v.hasValue() && v.value()->has_value();
      },
      [this](const auto&, bool stored) {
        sessionKeyStored_ = stored;
        emit changed();
      },
      true);
  userSubscription_ = container_->listenSelect(
      appStatePersistenceProvider,
      [](const platform::AsyncValue<AppStatePersistenceData>& v) {
        return v.hasValue() ? v.value()->lastFmUser : std::nullopt;
      },
      [this](const auto&, const std::optional<QString>& user) {
        user_ = user;
        emit changed();
      },
      true);
}

QString LastFmSettingsState::statusText() const {
  // The stored key is tested before the token because getSession() leaves token_ set after a
  // successful sign-in. buttonLabel() and act() use the same order, so the label matches what a
  // press does.
  if (sessionKeyStored_)
    return QStringLiteral("You're signed into LastFM as ") + user_.value_or(QString()) + u'.';
  if (token_) return QStringLiteral("Sorvella is authorized.");
  return QStringLiteral("First, authorize Sorvella to scrobble to your account.");
}

QString LastFmSettingsState::buttonLabel() const {
  if (sessionKeyStored_) return QStringLiteral("Sign out of LastFM");
  if (token_) return QStringLiteral("Start Scrobbling");
  return QStringLiteral("Authorize LastFM");
}

// The signal is sent even when the message stays the same; getAuthToken() relies on that to
// publish its new token.
void LastFmSettingsState::setError(std::optional<QString> message) {
  errorMessage_ = std::move(message);
  emit changed();
}

void LastFmSettingsState::press() {
  platform::runDetached(act(), QStringLiteral("Last.fm settings"));
}

QCoro::Task<void> LastFmSettingsState::act() {
  if (sessionKeyStored_) {
    co_await signOut();
  } else if (token_) {
    co_await getSession();
  } else {
    co_await getAuthToken();
  }
}

QCoro::Task<void> LastFmSettingsState::getAuthToken() {
  if (!container_) co_return;
  // The section can go while a request is under way.
  QPointer<LastFmSettingsState> self(this);
  std::optional<QString> token;
  std::optional<QUrl> page;
  try {
    LastFmApiClient client(std::nullopt, container_->read(lastFmConfigProvider));
    token = co_await client.getAuthToken();
    // The page is built from the same client that fetched the token. Both stay empty if the
    // request throws, which the check below turns into the error message.
    if (token) page = client.authUriForToken(*token);
  } catch (const std::exception& e) {
    qCCritical(lcLastfm).noquote()
        << withError(QStringLiteral("Requesting a Last.fm token failed"), e);
  }
  // Tested before the first use of a member after the wait, since the object may be gone.
  if (!self) co_return;
  if (!token || !page) {
    setError(kTokenFailed);
    co_return;
  }
  // Kept before the browser is opened, so if that fails the token remains and the next press asks
  // for a session.
  token_ = token;
  setError(std::nullopt);
  try {
    // Whether a browser took the address is not looked at: the user comes back either way.
    auto open = platform::linksService().openUrl(*page);
    co_await std::move(open);
  } catch (const std::exception& e) {
    qCCritical(lcLastfm).noquote()
        << withError(QStringLiteral("Opening the Last.fm authorisation page failed"), e);
  }
}

QCoro::Task<void> LastFmSettingsState::getSession() {
  if (!container_ || !token_) co_return;
  QPointer<LastFmSettingsState> self(this);
  // A local copy of the pointer, because the code after the waits still needs the container when
  // the section is gone.
  platform::ProviderContainer* c = container_;
  std::optional<LastFmSession> session;
  try {
    LastFmApiClient client(std::nullopt, c->read(lastFmConfigProvider));
    auto request = client.getSession(*token_);
    session = co_await std::move(request);
  } catch (const std::exception& e) {
    qCCritical(lcLastfm).noquote()
        << withError(QStringLiteral("Requesting a Last.fm session failed"), e);
    // Only the log records this failure: the token and any message on screen stay, and another
    // press repeats the request.
    co_return;
  }
  // Not granted yet: nothing changes, and the user can try again.
  if (!session) co_return;
  try {
    // The key is stored before the user name. If storing it throws, the settings row is left
    // untouched and does not name an account whose key was not kept.
    auto save = saveLastFmSessionKey(*c, session->key);
    co_await std::move(save);
  } catch (const std::exception& e) {
    qCCritical(lcLastfm).noquote()
        << withError(QStringLiteral("Storing the Last.fm session key failed"), e);
    if (self) setError(kKeepFailed);
    co_return;
  }
  const QString user = session->user;
  // Runs even when the section has closed, so a key already stored still gets its user name. The
  // change copies the row and replaces one field, leaving the other settings as they are.
  c->notifier(appStatePersistenceProvider).updateValue([user](const AppStatePersistenceData& row) {
    AppStatePersistenceData next = row;
    next.lastFmUser = user;
    return next;
  });
  if (self) setError(std::nullopt);
}

QCoro::Task<void> LastFmSettingsState::signOut() {
  if (!container_) co_return;
  QPointer<LastFmSettingsState> self(this);
  try {
    // On failure the token is left alone, and the signed-in state still follows the key provider.
    co_await clearLastFmSessionKey(*container_);
  } catch (const std::exception& e) {
    qCCritical(lcLastfm).noquote()
        << withError(QStringLiteral("Removing the Last.fm session key failed"), e);
    if (self) setError(kForgetFailed);
    co_return;
  }
  if (!self) co_return;
  // A token left over from the sign-in would make the next press ask for a session instead of
  // starting a new authorisation. sessionKeyStored_ is not touched here; the key subscription
  // updates it.
  token_.reset();
  emit changed();
}

}  // namespace sorvella
