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
