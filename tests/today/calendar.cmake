# Calendar and reminders: services on the fake source, meeting links, the iCalendar layer, the
# folder source, and the calendar server under a private session bus.
find_package(Qt6 REQUIRED COMPONENTS Test)

velmora_test(today_calendar_tests
  SOURCES calendar_test_support.h calendar_service_test.cpp reminders_service_test.cpp meeting_link_test.cpp
    calendar_sources_test.cpp calendar_focus_targets_test.cpp
  DEPENDS velmora_today velmora_platform_calendar_fake Qt6::Test)

velmora_test(today_ical_tests
  SOURCES ical_folder_test.cpp
  DEPENDS velmora_platform_files_linux velmora_platform_calendar Qt6::Test
  ENVIRONMENT TZ=Europe/Berlin)
target_compile_definitions(today_ical_tests PRIVATE TODAY_FIXTURES_DIR="${CMAKE_CURRENT_SOURCE_DIR}")

# The calendar server runs on a private session bus started by a script, so this binary is
# registered as one test rather than discovered case by case.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBECAL_TEST REQUIRED IMPORTED_TARGET libecal-2.0)
add_executable(today_eds_tests eds_backend_test.cpp)
target_link_libraries(today_eds_tests PRIVATE velmora_test_main_core velmora_platform_calendar_server Qt6::Test
                      PkgConfig::LIBECAL_TEST GTest::gtest)
# The back-end comes from the module the app loads; the module binds to this binary's copy of
# what they share, as it does in the app.
target_compile_definitions(today_eds_tests PRIVATE QT_NO_KEYWORDS
  CALENDAR_MODULE_DIR="$<TARGET_FILE_DIR:velmora-calendar-server>")
set_target_properties(today_eds_tests PROPERTIES ENABLE_EXPORTS ON)
add_dependencies(today_eds_tests velmora-calendar-server)
add_test(NAME today_eds_backend COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/eds_run.sh $<TARGET_FILE:today_eds_tests>)
set_tests_properties(today_eds_backend PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 360 LABELS "dbus")
if(VELMORA_ASAN)
  # The calendar server's client library leaks from inside GLib, whose frames the fast unwinder
  # cannot cross: only a full unwind reaches the library that the leak suppression names.
  set_tests_properties(today_eds_backend PROPERTIES ENVIRONMENT "ASAN_OPTIONS=fast_unwind_on_malloc=0")
endif()
