// Last.fm's answers: the token of a sign-in and the session it gives.
#include "fuzz/fuzz_target.h"
#include "services/lastfm_api_client.h"

SORVELLA_FUZZ_TARGET(sorvella::fuzz::refusalsAllowed([&] {
  const QByteArray body = sorvella::fuzz::bytesOf(data, size);
  sorvella::LastFmApiClient::tokenOf(body);
  sorvella::LastFmApiClient::sessionOf(body);
}))
