// Every provider that QML watches by name, registered once at start-up before any view is built.
#pragma once

namespace sorvella {

// Idempotent; the program and the test mains call it before creating any QML.
void registerQmlProviders();

}  // namespace sorvella
