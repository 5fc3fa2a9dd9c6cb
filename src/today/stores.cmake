# Local task and notes stores.
list(APPEND TODAY_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/task_store.h ${CMAKE_CURRENT_LIST_DIR}/task_store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/notes_store.h ${CMAKE_CURRENT_LIST_DIR}/notes_store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/task_target_source.h ${CMAKE_CURRENT_LIST_DIR}/task_target_source.cpp)
list(APPEND TODAY_DEPENDS velmora_platform)
