# Calendar and reminders services, included by CMakeLists.txt.
list(APPEND TODAY_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/calendar_service.h ${CMAKE_CURRENT_LIST_DIR}/calendar_service.cpp
  ${CMAKE_CURRENT_LIST_DIR}/calendar_sources.h ${CMAKE_CURRENT_LIST_DIR}/calendar_sources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/access_request.h ${CMAKE_CURRENT_LIST_DIR}/access_request.cpp
  ${CMAKE_CURRENT_LIST_DIR}/meeting_link.h ${CMAKE_CURRENT_LIST_DIR}/meeting_link.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reminders_service.h ${CMAKE_CURRENT_LIST_DIR}/reminders_service.cpp
  ${CMAKE_CURRENT_LIST_DIR}/today_demo.h ${CMAKE_CURRENT_LIST_DIR}/today_demo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/preset_calendar.h ${CMAKE_CURRENT_LIST_DIR}/preset_calendar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/today_setup.h ${CMAKE_CURRENT_LIST_DIR}/today_setup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/calendar_focus_targets.h ${CMAKE_CURRENT_LIST_DIR}/calendar_focus_targets.cpp)
list(APPEND TODAY_DEPENDS velmora_platform_calendar velmora_platform_session velmora_platform)
