/*
 * Finds album covers on the web in two requests and downloads the one chosen. Artist and album
 * become a MusicBrainz query, the first release group in the answer gives an id, and the Cover Art
 * Archive lists the images for that id. Every request goes through get, which separates answers
 * with an HTTP status from transport failures. Parsing and transport problems are thrown inside,
 * and fetchAlbumCovers and download turn them into log lines and a plain result, so their callers
 * need not catch them.
 */
#include "features/library/cover_art_search.h"

#include <QBuffer>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <qcoro/qcoronetworkreply.h>

#include "core/log.h"
#include "core/loopback_peer.h"

#ifndef SORVELLA_MUSICBRAINZ_ROOT
#define SORVELLA_MUSICBRAINZ_ROOT "https://musicbrainz.org"
#endif
#ifndef SORVELLA_COVER_ART_ARCHIVE_ROOT
#define SORVELLA_COVER_ART_ARCHIVE_ROOT "https://coverartarchive.org"
#endif
#ifndef SORVELLA_MUSICBRAINZ_USER_AGENT
#define SORVELLA_MUSICBRAINZ_USER_AGENT "Sorvella/" SORVELLA_VERSION " ( maintainer@example.org )"
#endif

namespace sorvella {

namespace {

// A missing member reads as undefined, which is not a string either, so absence and a wrong type
// end in the same error.
QString textMember(const QJsonObject& json, const char* name) {
  const QJsonValue value = json.value(QLatin1String(name));
  if (!value.isString()) throw CoverArtShapeError(std::string("\"") + name + "\" is not a text");
  return value.toString();
}

void requireBool(const QJsonObject& json, const char* name) {
  if (!json.value(QLatin1String(name)).isBool())
    throw CoverArtShapeError(std::string("\"") + name + "\" is not a boolean");
}

QJsonObject objectOf(const QByteArray& body) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError) throw CoverArtShapeError("the answer is not JSON");
  if (!document.isObject()) throw CoverArtShapeError("the answer is not a JSON object");
  return document.object();
}

// Asks the reader for a known format and a size without decoding the pixels. A format whose size
// the reader cannot tell counts as no image.
bool decodesAsImage(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  QImageReader reader(&buffer);
  return reader.canRead() && reader.size().isValid();
}

// The root with `path` appended to its own path.
QUrl below(const QUrl& root, const QString& path) {
  QUrl url = root;
  // Trailing slashes go because the appended paths start with one: a root path of "/mirror/" with
  // "/ws/2/release-group/" gives "/mirror/ws/2/release-group/".
  QString base = url.path();
  while (base.endsWith(u'/')) base.chop(1);
  url.setPath(base + path);
  return url;
}

}  // namespace

CoverArtSearchConfig CoverArtSearchConfig::fromBuildSettings() {
  return {webRootFor(kMusicBrainzRootVariable, QUrl(QStringLiteral(SORVELLA_MUSICBRAINZ_ROOT))),
          webRootFor(kCoverArtArchiveRootVariable,
                     QUrl(QStringLiteral(SORVELLA_COVER_ART_ARCHIVE_ROOT))),
          QByteArrayLiteral(SORVELLA_MUSICBRAINZ_USER_AGENT)};
}

// Shared by the cover addresses, the redirects and the download, so all three accept the same
// thing: http or https with a host.
bool isWebAddress(const QUrl& url) {
  return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") &&
         !url.host().isEmpty();
}

// Two kinds of bad input are kept apart. An image lacking a needed size, or with an address that
// is not on the web, yields nullopt and is skipped; a member of the wrong type throws and fails
// the whole answer.
std::optional<AlbumCover> AlbumCover::fromJson(const QJsonObject& json) {
  const QJsonValue thumbnailsValue = json.value(QLatin1String("thumbnails"));
  if (!thumbnailsValue.isObject()) throw CoverArtShapeError("\"thumbnails\" is not an object");
  const QJsonObject thumbnails = thumbnailsValue.toObject();
  // The "1200" size wins when present, otherwise "large" is used. An image offering just "small"
  // and "500" has neither and is skipped.
  const char* largeName = thumbnails.contains(QLatin1String("1200")) ? "1200" : "large";
  if (!thumbnails.contains(QLatin1String("small")) ||
      !thumbnails.contains(QLatin1String(largeName)))
    return std::nullopt;
  // These three members are checked for their type alone; their values are not kept.
  textMember(json, "image");
  requireBool(json, "front");
  requireBool(json, "back");
  AlbumCover cover{{textMember(thumbnails, "small")}, {textMember(thumbnails, largeName)}};
  if (!isWebAddress(QUrl(cover.small.url)) || !isWebAddress(QUrl(cover.large.url)))
    return std::nullopt;
  return cover;
}

CoverArtResponse CoverArtResponse::fromBody(const QByteArray& body) {
  return fromJson(objectOf(body));
}

std::optional<QString> releaseGroupIdOf(const QByteArray& body) {
  const QJsonValue groups = objectOf(body).value(QLatin1String("release-groups"));
  // No list and an empty list both mean nothing was found, while a list of another shape is an
  // error.
  if (groups.isUndefined() || (groups.isArray() && groups.toArray().isEmpty())) return std::nullopt;
  if (!groups.isArray() || !groups.toArray().first().isObject())
    throw CoverArtShapeError("\"release-groups\" is not a list of objects");
  return textMember(groups.toArray().first().toObject(), "id");
}

CoverArtResponse CoverArtResponse::fromJson(const QJsonObject& json) {
  const QJsonValue images = json.value(QLatin1String("images"));
  if (!images.isArray()) throw CoverArtShapeError("\"images\" is not a list");
  CoverArtResponse response;
  for (const QJsonValue& image : images.toArray()) {
    if (!image.isObject()) throw CoverArtShapeError("an image is not an object");
    if (auto cover = AlbumCover::fromJson(image.toObject())) response.covers << *cover;
  }
  return response;
}

QByteArray encodeUriComponent(const QString& text) {
  static const QByteArray kept = QByteArrayLiteral("-_.!~*'()");
  QByteArray out;
  for (const char c : text.toUtf8()) {
    // Works on UTF-8 bytes, so "é" becomes %C3%A9. The unsigned value matters: where char is
    // signed, such a byte would be negative and its hexadecimal text wrong.
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
        kept.contains(c)) {
      out += c;
    } else {
      out += '%';
      // Padded to two digits, so a line feed gives %0A and not %A.
      out += QByteArray::number(u, 16).rightJustified(2, '0').toUpper();
    }
  }
  return out;
}

// Puts a backslash before each character with a meaning in the search syntax, so a title is
// searched as text and not read as an operator.
QString escapeQueryText(const QString& text) {
  static const QString special = QStringLiteral("+-&|!(){}[]^\"~*?:\\/");
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    if (special.contains(c)) out += u'\\';
    out += c;
  }
  return out;
}

// Escaping has to come before percent-encoding: "AC/DC" becomes "AC\/DC" and then "AC%5C%2FDC".
// The other way round, the slash would already be hidden as %2F and get no backslash. A blank
// artist or album leaves its clause out, and two blanks give an empty query.
QByteArray releaseGroupQuery(const QString& artist, const QString& album) {
  QByteArrayList clauses;
  if (!artist.trimmed().isEmpty())
    clauses << "artist:" + encodeUriComponent(escapeQueryText(artist));
  if (!album.trimmed().isEmpty())
    clauses << "release:" + encodeUriComponent(escapeQueryText(album));
  return clauses.join("%20AND%20");
}

QCoro::Task<CoverArtSearchClient::Answer> CoverArtSearchClient::get(QUrl url,
                                                                    QByteArray userAgent) const {
  QNetworkRequest request(url);
  if (!userAgent.isEmpty()) request.setRawHeader("User-Agent", userAgent);
  request.setTransferTimeout(int(config_.timeout.count()));
  // Each redirect is checked: only web addresses are followed.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::UserVerifiedRedirectPolicy);
  // Declared before the reply, so it is destroyed after it. The manager is the reply's parent and
  // would otherwise delete it first, leaving the unique_ptr to delete it again.
  QNetworkAccessManager network;
  std::unique_ptr<QNetworkReply> reply(network.get(request));
  QNetworkReply* raw = reply.get();
  // Under this policy a redirect waits for redirectAllowed. Aborting instead ends the reply with a
  // cancel error, which the check after the wait turns into an exception.
  QObject::connect(raw, &QNetworkReply::redirected, raw, [raw](const QUrl& target) {
    if (isWebAddress(target)) {
      emit raw->redirectAllowed();
    } else {
      qCCritical(lcCovers).noquote()
          << ("Cover art: refused a redirect to " + target.toDisplayString());
      raw->abort();
    }
  });
  auto awaiter = qCoro(raw);
  auto finished = awaiter.waitForFinished();
  co_await std::move(finished);
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // Qt numbers network and proxy errors below ContentAccessDenied and HTTP content and server
  // errors from there on. A 404 is therefore returned as an answer for the caller to judge, while
  // a timeout or a broken connection throws.
  if (status == 0 || (reply->error() != QNetworkReply::NoError &&
                      reply->error() < QNetworkReply::ContentAccessDenied))
    throw CoverArtTransportError(
        ("no answer from " + url.toDisplayString() + ": " + reply->errorString()).toStdString());
  co_return Answer{status, reply->readAll()};
}

QCoro::Task<CoverSearchOutcome> CoverArtSearchClient::search(QString artist, QString album) const {
  const QByteArray query = releaseGroupQuery(artist, album);
  if (query.isEmpty()) co_return CoverSearchOutcome{{}, kAlbumNotFound};
  QUrl searchUrl = below(config_.musicBrainzRoot, QStringLiteral("/ws/2/release-group/"));
  // The query is percent-encoded already, so it must not be set in decoded mode, which would turn
  // each % into %25.
  searchUrl.setQuery(QString::fromLatin1("query=" + query + "&fmt=json"), QUrl::StrictMode);
  auto searching = get(searchUrl, config_.userAgent);
  const Answer found = co_await std::move(searching);
  if (found.status != 200) co_return CoverSearchOutcome{{}, kAlbumNotFound};

  const std::optional<QString> foundId = releaseGroupIdOf(found.body);
  if (!foundId) co_return CoverSearchOutcome{{}, kErrorFetchingArt};
  const QString id = *foundId;

  // The id goes into the path as one segment, whatever it holds.
  const QUrl listUrl =
      below(config_.coverArtArchiveRoot,
            QStringLiteral("/release-group/") + QString::fromLatin1(QUrl::toPercentEncoding(id)));
  auto listing = get(listUrl, {});
  const Answer list = co_await std::move(listing);
  if (list.status != 200) co_return CoverSearchOutcome{{}, kNoArtFound};
  co_return CoverSearchOutcome{CoverArtResponse::fromBody(list.body).covers, {}};
}

QCoro::Task<CoverSearchOutcome> CoverArtSearchClient::fetchAlbumCovers(QString artist,
                                                                       QString album) const {
  try {
    auto searching = search(artist, album);
    co_return co_await std::move(searching);
  } catch (const std::exception& e) {
    qCCritical(lcCovers).noquote() << withError(QStringLiteral("Cover art search failed"), e);
  }
  // Reached after a caught exception, so a failed search looks to the caller like an ordinary
  // outcome with no covers and a message.
  co_return CoverSearchOutcome{{}, kErrorFetchingArt};
}

QCoro::Task<std::optional<QByteArray>> CoverArtSearchClient::download(AlbumCover cover) const {
  // The address is tested again here because an AlbumCover can be filled without going through
  // fromJson.
  const QUrl url(cover.large.url);
  if (!isWebAddress(url)) {
    qCCritical(lcCovers).noquote() << ("Cover art: not a web address: " + cover.large.url);
    co_return std::nullopt;
  }
  try {
    auto fetching = get(url, {});
    const Answer answer = co_await std::move(fetching);
    if (answer.status != 200) {
      qCCritical(lcCovers).noquote() << (QStringLiteral("Cover art: %1 answered %2")
                                             .arg(url.toDisplayString())
                                             .arg(answer.status));
      co_return std::nullopt;
    }
    if (!decodesAsImage(answer.body)) {
      qCCritical(lcCovers).noquote()
          << ("Cover art: what " + url.toDisplayString() + " answered is not an image");
      co_return std::nullopt;
    }
    // The bytes are handed on exactly as received; the image test above changes nothing in them.
    co_return answer.body;
  } catch (const std::exception& e) {
    qCCritical(lcCovers).noquote() << withError(QStringLiteral("Cover art download failed"), e);
  }
  co_return std::nullopt;
}

}  // namespace sorvella
