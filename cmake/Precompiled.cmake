# Precompiled headers: the Qt and standard headers nearly every source includes, parsed once for
# a kind of target rather than once per source. Each kind's headers are compiled once, in a small
# target of their own, and every target of that kind reuses them. A target gets the kind its
# links allow, so precompiling changes nothing a source may use: a target that links Qt Core
# alone (a model, a seam, a back-end) gets Qt Core's headers alone, and a widget include or use
# there still fails to build; only a target that links Qt Widgets gets the widget headers; only a
# test gets GoogleTest's. No header of the project's is precompiled, so platform/linux_backend.h
# still stops a back-end header outside the targets that link one.
option(VELMORA_PRECOMPILE_HEADERS "Precompile the Qt and standard headers" ON)

set(velmora_pch_core
  <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QElapsedTimer> <QFile> <QFileInfo> <QHash>
  <QJsonArray> <QJsonDocument> <QJsonObject> <QList> <QLocale> <QObject> <QPointer>
  <QRegularExpression> <QSet> <QString> <QStringList> <QTimer> <QUrl>
  <algorithm> <array> <atomic> <chrono> <cmath> <functional> <limits> <memory> <optional>
  <string> <utility> <vector>)
set(velmora_pch_widgets ${velmora_pch_core}
  <QApplication> <QColor> <QFontMetricsF> <QHBoxLayout> <QImage> <QPainter> <QPainterPath>
  <QVBoxLayout> <QWidget>)
# QtTest's headers are left out: they read definitions that differ from one test folder to the
# next (QT_TESTCASE_BUILDDIR), which would make a shared header unusable.
set(velmora_pch_test_extra <gmock/gmock.h> <gtest/gtest.h>)

# What links GoogleTest is compiled at -O1 in an optimized build: a test spends its time waiting
# on events rather than computing, and GCC takes about a third less time over it than at -O2. The
# product and its benchmarks keep -O2. The tests' shared headers are compiled the same way.
set(velmora_test_optimize $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-O1>)

# Qt's configuration macros and the C library's feature macros change what the shared headers
# say: a target or source compiled with one of them (or with an option such as -pthread, which
# defines _REENTRANT) compiles its headers itself, or GCC would refuse the shared ones.
set(velmora_pch_changing_definitions "^(QT_|_)")

# velmora_pch_kind(<target> <out>): "core", "widgets", "test_core" or "test_widgets"; "none" for a
# target that links no Qt; "own" for one whose headers must be compiled its own way. Taken from
# the targets whose usage requirements reach it: what it links, and what those pass on.
function(velmora_pch_kind target common_options out)
  set(seen)
  set(changes)
  get_target_property(queue ${target} LINK_LIBRARIES)
  if(NOT queue)
    set(queue)
  endif()
  while(queue)
    list(POP_FRONT queue t)
    if(t MATCHES "^\\$<" OR t IN_LIST seen)
      continue()
    endif()
    if(NOT TARGET ${t})
      # An imported target this folder cannot see: its flags are unknown.
      if(t MATCHES "::")
        set(changes ON)
      endif()
      continue()
    endif()
    list(APPEND seen ${t})
    if(NOT t MATCHES "^(Qt6|GTest|Threads)::")
      get_target_property(options ${t} INTERFACE_COMPILE_OPTIONS)
      get_target_property(definitions ${t} INTERFACE_COMPILE_DEFINITIONS)
      list(FILTER definitions INCLUDE REGEX "${velmora_pch_changing_definitions}")
      if(options OR definitions)
        set(changes ON)
      endif()
    endif()
    # What links only (a static library's private links) passes nothing on to compile with.
    get_target_property(interface ${t} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND queue ${interface})
    endif()
  endwhile()
  get_target_property(options ${target} COMPILE_OPTIONS)
  get_target_property(definitions ${target} COMPILE_DEFINITIONS)
  list(FILTER definitions INCLUDE REGEX "${velmora_pch_changing_definitions}")
  if(NOT "${options}" STREQUAL "${common_options}" OR definitions)
    set(changes ON)
  endif()
  set(kind none)
  if(Qt6::Core IN_LIST seen)
    set(kind core)
    if(Qt6::Widgets IN_LIST seen)
      set(kind widgets)
    endif()
    if(GTest::gtest IN_LIST seen)
      set(kind test_${kind})
    endif()
    if(changes)
      set(kind own)
    endif()
  endif()
  set(${out} ${kind} PARENT_SCOPE)
endfunction()

# velmora_needs_moc(<target> <out>): whether moc has anything to do for a target: one of its
# sources, a header it lists, or the header beside a source (the ones AUTOMOC reads) declares a
# meta-object or includes a .moc file. Most tests and fakes need none, and running moc and
# compiling its empty output costs a target a few seconds. Guessed wrong, the link fails: nothing
# is missed silently.
function(velmora_needs_moc target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(files)
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<")
      set(${out} ON PARENT_SCOPE)
      return()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE path)
    list(APPEND files ${path})
    if(path MATCHES "\\.(cpp|cc|cxx)$")
      string(REGEX REPLACE "\\.[^.]+$" "" base ${path})
      list(APPEND files ${base}.h ${base}_p.h ${base}.hpp)
    endif()
  endforeach()
  foreach(file IN LISTS files)
    if(NOT EXISTS ${file} OR NOT file MATCHES "\\.(cpp|cc|cxx|h|hpp)$")
      continue()
    endif()
    file(STRINGS ${file} hits LIMIT_COUNT 1
      REGEX "(Q_OBJECT|Q_GADGET|Q_NAMESPACE|Q_PLUGIN_METADATA|#[ \t]*include[ \t]*[\"<][^\">]*\\.moc[\">])")
    if(hits)
      set(${out} ON PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} OFF PARENT_SCOPE)
endfunction()

# The targets of a folder and of every folder below it.
function(velmora_pch_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    velmora_pch_targets(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Called once every target is declared: moc is not run for a target that links no Qt, and each
# other target gets the shared headers of its kind.
function(velmora_finish_targets)
  velmora_pch_targets(${PROJECT_SOURCE_DIR} targets)
  get_property(common_options DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTY COMPILE_OPTIONS)
  if(VELMORA_PRECOMPILE_HEADERS)
    # Each shared header is compiled in a target that links what its kind links and no more, so
    # its definitions are ones every target of the kind has too (GCC refuses the header otherwise).
    set(empty ${CMAKE_BINARY_DIR}/precompiled/empty.cpp)
    file(CONFIGURE OUTPUT ${empty} CONTENT "")
    foreach(kind core widgets test_core test_widgets)
      set(headers ${velmora_pch_core})
      set(links Qt6::Core)
      if(kind MATCHES "widgets")
        set(headers ${velmora_pch_widgets})
        set(links Qt6::Widgets)
      endif()
      if(kind MATCHES "^test_")
        if(NOT TARGET GTest::gtest)
          continue()
        endif()
        list(APPEND headers ${velmora_pch_test_extra})
        list(APPEND links GTest::gtest GTest::gmock)
      endif()
      add_library(velmora_pch_${kind} OBJECT EXCLUDE_FROM_ALL ${empty})
      if(kind MATCHES "^test_")
        target_compile_options(velmora_pch_${kind} PRIVATE ${velmora_test_optimize})
      endif()
      target_link_libraries(velmora_pch_${kind} PRIVATE ${links})
      target_precompile_headers(velmora_pch_${kind} PRIVATE ${headers})
      set_target_properties(velmora_pch_${kind} PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
    endforeach()
  endif()
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    velmora_unity_mark(${target})
    velmora_pch_kind(${target} "${common_options}" kind)
    if(kind MATCHES "^test_")
      target_compile_options(${target} PRIVATE ${velmora_test_optimize})
    endif()
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc AND NOT kind STREQUAL "none")
      velmora_needs_moc(${target} needs_moc)
      if(NOT needs_moc)
        set_target_properties(${target} PROPERTIES AUTOMOC OFF)
      endif()
    endif()
    if(kind STREQUAL "none")
      # Nothing of Qt's to see: nothing for moc either.
      set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTORCC OFF)
    elseif(TARGET velmora_pch_${kind})
      target_precompile_headers(${target} REUSE_FROM velmora_pch_${kind})
      get_target_property(sources ${target} SOURCES)
      foreach(source IN LISTS sources)
        get_property(definitions SOURCE ${source} TARGET_DIRECTORY ${target} PROPERTY COMPILE_DEFINITIONS)
        get_property(options SOURCE ${source} TARGET_DIRECTORY ${target} PROPERTY COMPILE_OPTIONS)
        list(FILTER definitions INCLUDE REGEX "${velmora_pch_changing_definitions}")
        if(definitions OR options)
          set_property(SOURCE ${source} TARGET_DIRECTORY ${target} PROPERTY SKIP_PRECOMPILE_HEADERS ON)
        endif()
      endforeach()
    endif()
  endforeach()
endfunction()
