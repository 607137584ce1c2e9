// The fake companion sync app of the library-sync tests, compiled into this folder's binary too.
#include "tests/app/features/library_sync/fake_companion.cpp"
