// The cover-art search: the album's release group from the MusicBrainz web service, that
// release group's images from the Cover Art Archive, and the download of the chosen image.
//
// Outside input never changes what a request asks: the album's texts are escaped for the
// search's query syntax before they are percent-encoded, and only http and https addresses
// (image lists and redirects included) are followed. A download that does not decode as an
// image is not handed on.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

#include "platform/reactive/reactive.h"

namespace sorvella {

// The web-service roots and the User-Agent sent to MusicBrainz: build settings (the roots can
// point at loopback peers for tests, core/loopback_peer.h).
struct CoverArtSearchConfig {
  QUrl musicBrainzRoot;
  QUrl coverArtArchiveRoot;
  QByteArray userAgent;
  // A request without an answer for this long fails like a dropped connection.
  std::chrono::milliseconds timeout{std::chrono::seconds(30)};

  static CoverArtSearchConfig fromBuildSettings();
};

inline const auto coverArtSearchConfigProvider =
    platform::Provider<CoverArtSearchConfig>::keepAlive(
        "coverArtSearchConfigProvider",
        [](platform::Ref&) { return CoverArtSearchConfig::fromBuildSettings(); });

struct Thumbnail {
  QString url;
  bool operator==(const Thumbnail&) const = default;
};

struct AlbumCover {
  Thumbnail small;
  Thumbnail large;
  bool operator==(const AlbumCover&) const = default;

  // None when the image lacks either thumbnail (or offers one that is not http or https).
  // Throws CoverArtShapeError when a member has the wrong type.
  static std::optional<AlbumCover> fromJson(const QJsonObject& json);
};

struct CoverArtResponse {
  QList<AlbumCover> covers;
  static CoverArtResponse fromJson(const QJsonObject& json);
  // The answer's body; throws CoverArtShapeError unless it is a JSON object of that shape.
  static CoverArtResponse fromBody(const QByteArray& body);
};

// The id of the first release group of a MusicBrainz search answer; none when it lists none.
// Throws CoverArtShapeError when the answer does not have the shape of one.
std::optional<QString> releaseGroupIdOf(const QByteArray& body);

// An answer that does not have the shape the search reads.
class CoverArtShapeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A request that got no usable answer: no connection, a time-out, a refused redirect.
class CoverArtTransportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The text as a URI component: UTF-8, every byte but letters, digits and - _ . ! ~ * ' ( )
// percent-encoded.
QByteArray encodeUriComponent(const QString& text);
// The text with the search syntax's special characters escaped, so it is searched as written.
QString escapeQueryText(const QString& text);
// The release-group query for an artist and an album, percent-encoded; an empty text leaves its
// clause out. Empty when both are empty.
QByteArray releaseGroupQuery(const QString& artist, const QString& album);

// What a search ended with: covers, or a message for the user.
struct CoverSearchOutcome {
  QList<AlbumCover> covers;
  QString message;
};

inline const QString kAlbumNotFound = QStringLiteral("Album not found.");
inline const QString kErrorFetchingArt = QStringLiteral("Error fetching art.");
inline const QString kNoArtFound = QStringLiteral("No art found.");

class CoverArtSearchClient {
 public:
  explicit CoverArtSearchClient(CoverArtSearchConfig config) : config_(std::move(config)) {}

  // Never throws: a failure of transport or shape is logged and ends as "Error fetching art.".
  QCoro::Task<CoverSearchOutcome> fetchAlbumCovers(QString artist, QString album) const;
  // The bytes of the cover's large image; none (and a log line) when the answer is not 200,
  // the request fails, or the bytes are not an image.
  QCoro::Task<std::optional<QByteArray>> download(AlbumCover cover) const;

 private:
  struct Answer {
    int status = 0;
    QByteArray body;
  };
  // Throws CoverArtTransportError when no answer came.
  QCoro::Task<Answer> get(QUrl url, QByteArray userAgent) const;
  QCoro::Task<CoverSearchOutcome> search(QString artist, QString album) const;

  CoverArtSearchConfig config_;
};

bool isWebAddress(const QUrl& url);

}  // namespace sorvella
