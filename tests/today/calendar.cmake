# Calendar and reminders: services on the fake source, meeting links, the iCalendar layer, the
# folder source, and the calendar server under a private session bus.
find_package(Qt6 REQUIRED COMPONENTS Test)

velmora_test(today_calendar_tests
  SOURCES calendar_test_support.h calendar_service_test.cpp reminders_service_test.cpp meeting_link_test.cpp
  DEPENDS velmora_today Qt6::Test)

velmora_test(today_ical_tests
  SOURCES ical_folder_test.cpp
  DEPENDS velmora_platform_calendar Qt6::Test
  ENVIRONMENT TZ=Europe/Berlin)
target_compile_definitions(today_ical_tests PRIVATE TODAY_FIXTURES_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
