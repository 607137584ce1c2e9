namespace sorvella { const char* appVersion() { return SORVELLA_VERSION; } }
