// The fake Last.fm web service of the client tests, compiled into this binary too.
#include "tests/app/services/fake_lastfm_server.cpp"
