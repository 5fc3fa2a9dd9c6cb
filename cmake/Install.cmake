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
# The tray's symbolic icon, where a status-notifier host looks it up by name.
configure_file(${desktop_src}/${VELMORA_APP_ID}-symbolic.svg
  ${VELMORA_BUILD_DATADIR}/icons/hicolor/symbolic/apps/${VELMORA_APP_ID}-symbolic.svg COPYONLY)
configure_file(${desktop_src}/${VELMORA_APP_ID}.metainfo.xml.in
  ${VELMORA_BUILD_DATADIR}/metainfo/${VELMORA_APP_ID}.metainfo.xml @ONLY)

# The Debian revision follows the upstream version; the package's changelog carries both.
set(VELMORA_DEB_RELEASE 1)
set(VELMORA_DEB_VERSION ${PROJECT_VERSION}-${VELMORA_DEB_RELEASE})
configure_file(${PROJECT_SOURCE_DIR}/resources/debian/changelog.in
  ${CMAKE_BINARY_DIR}/debian/changelog.Debian @ONLY)

# The PNG sizes of the icon, rendered from its SVG; the changelog and the manual page compressed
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
foreach(plain ${CMAKE_BINARY_DIR}/debian/changelog.Debian ${CMAKE_BINARY_DIR}/man/velmora.1)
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
install(FILES ${VELMORA_BUILD_DATADIR}/metainfo/${VELMORA_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
list(TRANSFORM sample_files PREPEND ${samples_src}/ OUTPUT_VARIABLE sample_paths)
install(FILES ${sample_paths} DESTINATION ${CMAKE_INSTALL_DATADIR}/velmora/samples)
install(FILES ${PROJECT_SOURCE_DIR}/resources/debian/copyright ${PROJECT_SOURCE_DIR}/README.md
  ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velmora)
