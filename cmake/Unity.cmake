# Unity builds: a target's sources are compiled a batch at a time, each batch one compile that
# includes them, so the headers and the templates they share are parsed and instantiated once a
# batch rather than once a source (about half the compile time here). A source whose file-local
# names (anonymous namespace, static) would meet another's of the same batch is compiled alone:
# two helpers of one name would become one overload set, and a call could pick the other file's
# without a word. scripts/unity_names.py finds such names in a build's batches, and the test
# "unity_file_local_names" fails on any that is not listed here.
if(VELMORA_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 12)
  # GCC takes a class defined in a source for one defined in a header once the source is part of
  # a batch, and warns of its members of file-local types; each source is still compiled once.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-subobject-linkage)
  endif()
endif()

# Sources compiled alone, relative to the project's root.
set(velmora_unity_apart
  src/agents/claude_hooks.cpp
  src/app/launch_options.cpp
  src/calc/calc_currency.cpp
  src/insights/wrapped_card.cpp
  src/platform/files/message_catalog.cpp
  src/today/notes_store.cpp
  src/today/reminders_service.cpp
  tests/agents/alerts_test.cpp
  tests/insights/mileage_share_test.cpp
  tests/insights/wrapped_reminders_test.cpp
  tests/platform/inotify_hub_test.cpp
  tests/platform/tray_presence_test.cpp
  tests/today/meeting_link_test.cpp
  tests/today/notes_store_test.cpp
  tests/today/page_notes_test.cpp
  tests/tools/menu_bar_icons_test.cpp
)

# Marks the listed sources of each target; called once every target is declared.
function(velmora_unity_mark target)
  if(NOT VELMORA_UNITY_BUILD)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} OUTPUT_VARIABLE path)
    cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE relative)
    if(relative IN_LIST velmora_unity_apart)
      set_property(SOURCE ${path} TARGET_DIRECTORY ${target} PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()
