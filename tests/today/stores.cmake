# Task and notes stores, the quit-signal save, and their pages.
find_package(Qt6 REQUIRED COMPONENTS Test)

velmora_test(today_store_tests
  SOURCES task_store_test.cpp notes_store_test.cpp
  DEPENDS velmora_today Qt6::Test)
target_compile_definitions(today_store_tests PRIVATE TODAY_FIXTURES_DIR="${CMAKE_CURRENT_SOURCE_DIR}")

add_executable(today_signal_child signal_child.cpp)
target_link_libraries(today_signal_child PRIVATE velmora_today velmora_platform_fake velmora_platform_signals)
velmora_test(today_signal_tests
  SOURCES signal_quit_test.cpp
  DEPENDS Qt6::Core)
add_dependencies(today_signal_tests today_signal_child)
target_compile_definitions(today_signal_tests PRIVATE SIGNAL_CHILD_PATH="$<TARGET_FILE:today_signal_child>")

velmora_test(today_page_tests GUI
  SOURCES page_shots.h page_shots.cpp page_tasks_test.cpp page_notes_test.cpp page_today_test.cpp page_reminders_test.cpp
  DEPENDS velmora_today_ui velmora_platform_desktop_fake velmora_platform_calendar_fake Qt6::Test)
target_compile_definitions(today_page_tests PRIVATE TODAY_SHOTS_DIR="${CMAKE_BINARY_DIR}/today-shots")
