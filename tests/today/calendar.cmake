# Calendar and reminders: services on the fake source, meeting links, the iCalendar layer, the
# folder source, and the calendar server under a private session bus.
find_package(Qt6 REQUIRED COMPONENTS Test)

velmora_test(today_calendar_tests
  SOURCES calendar_test_support.h calendar_service_test.cpp reminders_service_test.cpp meeting_link_test.cpp
  DEPENDS velmora_today Qt6::Test)
