// The fake Last.fm service of the services tests, compiled into this folder's binary too.
#include "tests/app/services/fake_lastfm_server.cpp"
