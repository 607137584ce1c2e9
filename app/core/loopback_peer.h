// Web roots that end-to-end tests point at peers on this machine.
//
// The program talks to MusicBrainz, the Cover Art Archive and Last.fm at addresses fixed when
// it is built. For tests of the real program an environment variable may replace one of them,
// but only with an address on the loopback interface (http://127.0.0.1:PORT or
// http://[::1]:PORT, with an optional path), so no setting of the environment can send the
// user's Last.fm session, or anything else, to another host. Any other value is ignored, and
// the refusal is logged without the value.
#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace sorvella {

// The environment variables, named like the build settings they stand in for.
inline constexpr char kMusicBrainzRootVariable[] = "SORVELLA_MUSICBRAINZ_ROOT";
inline constexpr char kCoverArtArchiveRootVariable[] = "SORVELLA_COVER_ART_ARCHIVE_ROOT";
inline constexpr char kLastFmApiRootVariable[] = "SORVELLA_LASTFM_API_ROOT";
inline constexpr char kLastFmAuthPageVariable[] = "SORVELLA_LASTFM_AUTH_PAGE";

// `text` as an address when it is plain http to 127.0.0.1 or [::1] with an explicit port and
// nothing but a path after it (no user, no query, no fragment); none otherwise.
std::optional<QUrl> loopbackPeer(const QString& text);

// The address in the environment variable `variable` when it names a loopback peer, else
// `builtIn`. An unset or empty variable is not an error; any other refused value is logged.
QUrl webRootFor(const char* variable, const QUrl& builtIn);

}  // namespace sorvella
