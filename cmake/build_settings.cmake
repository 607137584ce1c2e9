# Build settings: addresses of the maker's services. Empty by default; an empty update feed
# turns the update check off, an empty crash-report endpoint keeps reports on this machine.
set(SORVELLA_UPDATE_FEED_URL "" CACHE STRING "Update feed (appcast) address, HTTPS; empty: no update checks")
set(SORVELLA_CRASH_REPORT_ENDPOINT "" CACHE STRING "Crash-report upload address; empty: reports stay local")
set(SORVELLA_FEEDBACK_ADDRESS "" CACHE STRING "E-mail address of the Send Feedback link")
set(SORVELLA_RELEASE_NOTES_URL "" CACHE STRING "Release-notes page of the desktop edition")
set(SORVELLA_MAKER_SITE_URL "" CACHE STRING "The maker's site, whose /sorvella#sync page is about the companion sync app")
set(SORVELLA_BUNDLE_ID "app.sorvella.Sorvella" CACHE STRING "Application identifier (D-Bus names, notification channel)")

target_compile_definitions(sorvella_app PUBLIC
  SORVELLA_UPDATE_FEED_URL="${SORVELLA_UPDATE_FEED_URL}"
  SORVELLA_CRASH_REPORT_ENDPOINT="${SORVELLA_CRASH_REPORT_ENDPOINT}"
  SORVELLA_FEEDBACK_ADDRESS="${SORVELLA_FEEDBACK_ADDRESS}"
  SORVELLA_RELEASE_NOTES_URL="${SORVELLA_RELEASE_NOTES_URL}"
  SORVELLA_BUNDLE_ID="${SORVELLA_BUNDLE_ID}")
# Read by one source only; kept off the library's public definitions so changing it rebuilds
# that one file.
set_property(SOURCE ${CMAKE_SOURCE_DIR}/app/features/library/library_screen_state.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS SORVELLA_MAKER_SITE_URL="${SORVELLA_MAKER_SITE_URL}")
