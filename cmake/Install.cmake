# Install rules: the binary and its manual page, its desktop entry, icon and AppStream data, the
# sample files of demo mode and the documents. The data the app reads at run time is staged in the build tree
# too (VELMORA_BUILD_DATADIR, see Layout.cmake), so a run from build/bin finds it the same way.
set(desktop_src ${PROJECT_SOURCE_DIR}/resources/desktop)
set(samples_src ${PROJECT_SOURCE_DIR}/resources/samples)
set(sample_files notch.png quick-start.pdf welcome.txt)

# Staged copies, refreshed at configure time when the sources change.
configure_file(${desktop_src}/${VELMORA_APP_ID}.desktop
  ${VELMORA_BUILD_DATADIR}/applications/${VELMORA_APP_ID}.desktop COPYONLY)
foreach(sample IN LISTS sample_files)
  configure_file(${samples_src}/${sample} ${VELMORA_BUILD_DATADIR}/velmora/samples/${sample} COPYONLY)
endforeach()

# The release's date in the AppStream data is the date of the changelog's newest entry, the one
# dpkg takes for SOURCE_DATE_EPOCH too: the same on every build of a release. A source tree without
# debian/ takes SOURCE_DATE_EPOCH, else the date of its last commit.
set(debian_changelog ${PROJECT_SOURCE_DIR}/debian/changelog)
if(EXISTS ${debian_changelog})
  # Its newest entry must be this release's, or the date and the installed changelog would lie.
  file(STRINGS ${debian_changelog} head LIMIT_COUNT 1)
  if(NOT head MATCHES "^[a-z0-9.+-]+ \\((.+:)?${PROJECT_VERSION}-[^)]+\\)")
    message(FATAL_ERROR "debian/changelog's newest entry (${head}) is not for version ${PROJECT_VERSION}")
  endif()
endif()
if(NOT VELMORA_RELEASE_DATE)
  if(EXISTS ${debian_changelog})
    file(STRINGS ${debian_changelog} trailer REGEX "^ -- .*  [A-Z][a-z][a-z], [0-9]+ [A-Z][a-z][a-z] [0-9]+ " LIMIT_COUNT 1)
    string(REGEX MATCH "([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) " date_words "${trailer}")
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(FIND months "${CMAKE_MATCH_2}" month)
    if(date_words AND month GREATER_EQUAL 0)
      math(EXPR month "${month} + 1")
      string(LENGTH "${month}" digits)
      if(digits EQUAL 1)
        set(month 0${month})
      endif()
      set(day ${CMAKE_MATCH_1})
      string(LENGTH "${day}" digits)
      if(digits EQUAL 1)
        set(day 0${day})
      endif()
      set(VELMORA_RELEASE_DATE ${CMAKE_MATCH_3}-${month}-${day})
    endif()
  elseif(DEFINED ENV{SOURCE_DATE_EPOCH})
    string(TIMESTAMP VELMORA_RELEASE_DATE "%Y-%m-%d" UTC)
  else()
    find_package(Git QUIET)
    if(GIT_FOUND)
      execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%cs WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        OUTPUT_VARIABLE VELMORA_RELEASE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
  endif()
  if(NOT VELMORA_RELEASE_DATE MATCHES "^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
    message(FATAL_ERROR "No release date for the AppStream data: set VELMORA_RELEASE_DATE (YYYY-MM-DD)")
  endif()
endif()
# The tray's symbolic icon, where a status-notifier host looks it up by name.
configure_file(${desktop_src}/${VELMORA_APP_ID}-symbolic.svg
  ${VELMORA_BUILD_DATADIR}/icons/hicolor/symbolic/apps/${VELMORA_APP_ID}-symbolic.svg COPYONLY)
# The hicolor theme's index, which makes its folder one a desktop searches: a status-notifier host
# looks the tray icon's name up in the folder the app names (the build tree's share/icons, or the
# installed one), and some readers (notification servers among them) take each folder's own index
# and skip a folder without one. Desktops may take the first index they find for the whole theme,
# so it lists every folder of the standard hicolor theme, as the system's does.
set(hicolor_contexts actions:Actions animations:Animations apps:Applications categories:Categories devices:Devices
  emblems:Emblems emotes:Emotes filesystems:FileSystems intl:International mimetypes:MimeTypes places:Places
  status:Status stock/chart:Stock stock/code:Stock stock/data:Stock stock/form:Stock stock/image:Stock
  stock/io:Stock stock/media:Stock stock/navigation:Stock stock/net:Stock stock/object:Stock stock/table:Stock
  stock/text:Stock)
set(hicolor_dirs)
set(hicolor_sections)
foreach(size 16 22 24 32 36 48 64 72 96 128 192 256 512)
  foreach(entry IN LISTS hicolor_contexts)
    string(REPLACE ":" ";" entry "${entry}")
    list(GET entry 0 folder)
    list(GET entry 1 context)
    foreach(scale 1 2)
      set(dir ${size}x${size}/${folder})
      set(scale_line "")
      if(scale EQUAL 2)
        set(dir ${size}x${size}@2/${folder})
        set(scale_line "Scale=2\n")
      endif()
      list(APPEND hicolor_dirs ${dir})
      if(size GREATER_EQUAL 256)
        string(APPEND hicolor_sections
          "\n[${dir}]\nMinSize=64\nSize=${size}\n${scale_line}MaxSize=${size}\nContext=${context}\nType=Scalable\n")
      else()
        string(APPEND hicolor_sections "\n[${dir}]\nSize=${size}\n${scale_line}Context=${context}\nType=Threshold\n")
      endif()
    endforeach()
  endforeach()
endforeach()
foreach(entry IN LISTS hicolor_contexts)
  string(REPLACE ":" ";" entry "${entry}")
  list(GET entry 0 folder)
  list(GET entry 1 context)
  list(APPEND hicolor_dirs scalable/${folder})
  string(APPEND hicolor_sections
    "\n[scalable/${folder}]\nMinSize=1\nSize=128\nMaxSize=256\nContext=${context}\nType=Scalable\n")
endforeach()
list(APPEND hicolor_dirs symbolic/apps)
string(APPEND hicolor_sections "\n[symbolic/apps]\nMinSize=8\nSize=16\nMaxSize=512\nContext=Applications\nType=Scalable\n")
list(JOIN hicolor_dirs "," hicolor_dirs)
set(hicolor_index ${VELMORA_BUILD_DATADIR}/icons/hicolor/index.theme)
# Written only when it changes, so nothing that depends on it is made again at every configure.
file(CONFIGURE OUTPUT ${hicolor_index} CONTENT
  "[Icon Theme]\nName=Hicolor\nComment=Fallback icon theme\nHidden=true\nDirectories=${hicolor_dirs}\n${hicolor_sections}"
  @ONLY)
configure_file(${desktop_src}/${VELMORA_APP_ID}.metainfo.xml.in
  ${VELMORA_BUILD_DATADIR}/metainfo/${VELMORA_APP_ID}.metainfo.xml @ONLY)

# The PNG sizes of the icon, rendered from its SVG; the manual page and the changelog compressed
# as Debian wants them (best compression, no name or time stamp, so the same bytes every build).
find_program(VELMORA_GZIP gzip REQUIRED)
set(icon_svg ${desktop_src}/${VELMORA_APP_ID}.svg)
set(desktop_outputs)
foreach(size 48 128 256)
  set(png ${VELMORA_BUILD_DATADIR}/icons/hicolor/${size}x${size}/apps/${VELMORA_APP_ID}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VELMORA_BUILD_DATADIR}/icons/hicolor/${size}x${size}/apps
    COMMAND velmora-icon-render ${icon_svg} ${size} ${png}
    DEPENDS velmora-icon-render ${icon_svg}
    COMMENT "Rendering the ${size} px app icon" VERBATIM)
  list(APPEND desktop_outputs ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/resources/man/velmora.1.in ${CMAKE_BINARY_DIR}/man/velmora.1 @ONLY)
# A plain install carries the copyright and changelog of debian/ (one copy of each); the package
# build leaves them to debhelper, which installs the same files.
option(VELMORA_INSTALL_DEBIAN_DOCS "Install debian/copyright and debian/changelog with the documents" ON)
set(compressed ${CMAKE_BINARY_DIR}/man/velmora.1)
set(debian_docs)
if(VELMORA_INSTALL_DEBIAN_DOCS AND EXISTS ${debian_changelog})
  configure_file(${debian_changelog} ${CMAKE_BINARY_DIR}/debian/changelog.Debian COPYONLY)
  list(APPEND compressed ${CMAKE_BINARY_DIR}/debian/changelog.Debian)
  set(debian_docs ${PROJECT_SOURCE_DIR}/debian/copyright ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz)
endif()
foreach(plain ${compressed})
  cmake_path(GET plain FILENAME plain_name)
  add_custom_command(OUTPUT ${plain}.gz
    COMMAND ${VELMORA_GZIP} -9 -n -f -k ${plain}
    DEPENDS ${plain}
    COMMENT "Compressing ${plain_name}" VERBATIM)
  list(APPEND desktop_outputs ${plain}.gz)
endforeach()
add_custom_target(velmora_desktop_data ALL DEPENDS ${desktop_outputs})

install(TARGETS velmora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/man/velmora.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${desktop_src}/${VELMORA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${desktop_src}/${VELMORA_APP_ID}-symbolic.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/symbolic/apps)
# The prefix's hicolor folder gets the index unless it has one: /usr has the system's
# (hicolor-icon-theme's, which the Debian package depends on), and another prefix's own is kept.
install(CODE "
  cmake_path(SET prefix NORMALIZE \"\${CMAKE_INSTALL_PREFIX}/\")
  set(index \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/icons/hicolor/index.theme\")
  if(prefix STREQUAL \"/usr/\")
    message(STATUS \"Left to the system: \$ENV{DESTDIR}\${index}\")
  elseif(EXISTS \"\$ENV{DESTDIR}\${index}\")
    message(STATUS \"Kept: \$ENV{DESTDIR}\${index}\")
  else()
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/icons/hicolor\" TYPE FILE
      FILES \"${hicolor_index}\")
  endif()
")
install(FILES ${VELMORA_BUILD_DATADIR}/metainfo/${VELMORA_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
list(TRANSFORM sample_files PREPEND ${samples_src}/ OUTPUT_VARIABLE sample_paths)
install(FILES ${sample_paths} DESTINATION ${CMAKE_INSTALL_DATADIR}/velmora/samples)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${debian_docs} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velmora)
