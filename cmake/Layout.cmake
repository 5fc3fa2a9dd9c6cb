# Where the app finds its data: relative to its own binary's folder, the same way in the build
# tree (the binary in bin/, the data staged in share/ beside it) as after `cmake --install`, so
# neither the binary nor anything it reads names the source or build folder.
include(GNUInstallDirs)

file(RELATIVE_PATH VELMORA_DATA_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR})
if(VELMORA_DATA_FROM_BIN STREQUAL "")
  set(VELMORA_DATA_FROM_BIN .)
endif()
set(VELMORA_BUILD_BINDIR ${CMAKE_BINARY_DIR}/bin)
cmake_path(ABSOLUTE_PATH VELMORA_DATA_FROM_BIN BASE_DIRECTORY ${VELMORA_BUILD_BINDIR} NORMALIZE
  OUTPUT_VARIABLE VELMORA_BUILD_DATADIR)
string(REGEX REPLACE "/$" "" VELMORA_BUILD_DATADIR "${VELMORA_BUILD_DATADIR}")

# The reverse-DNS id of the desktop entry, the icon and the AppStream data.
set(VELMORA_APP_ID com.halvardon.Velmora)

# The app's modules (libraries loaded at first use): <libdir>/velmora, found the same way.
set(VELMORA_MODULE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/velmora)
file(RELATIVE_PATH VELMORA_MODULES_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
  ${CMAKE_INSTALL_FULL_LIBDIR}/velmora)
cmake_path(ABSOLUTE_PATH VELMORA_MODULES_FROM_BIN BASE_DIRECTORY ${VELMORA_BUILD_BINDIR} NORMALIZE
  OUTPUT_VARIABLE VELMORA_BUILD_MODULEDIR)
string(REGEX REPLACE "/$" "" VELMORA_BUILD_MODULEDIR "${VELMORA_BUILD_MODULEDIR}")

# velmora_module(<name> SOURCES ... DEPENDS ...): a module the app loads at run time, staged in
# the build tree where the binary finds it and installed beside the app. Symbols it shares with
# the app (the interfaces' meta-objects) bind to the app's own copies, which the app exports.
function(velmora_module name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} MODULE ${A_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${VELMORA_BUILD_MODULEDIR})
  target_link_libraries(${name} PRIVATE ${A_DEPENDS})
  install(TARGETS ${name} LIBRARY DESTINATION ${VELMORA_MODULE_INSTALL_DIR})
  set_property(GLOBAL APPEND PROPERTY VELMORA_MODULES ${name})
endfunction()
