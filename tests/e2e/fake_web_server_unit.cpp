// The recorded-answer web server of the cover-art search tests, compiled into this binary too.
#include "tests/app/features/library/fake_web_server.cpp"
