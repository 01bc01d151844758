# SPDX-License-Identifier: GPL-3.0-or-later
# What `cmake --install` puts on a system: the stripped program, its manual
# page and licence, the launcher named after the AppStream id, the icon in
# every size the hicolor theme looks up, and the AppStream description for
# software centres.
set(MIRVEL_RESOURCES ${CMAKE_CURRENT_SOURCE_DIR}/resources)
set(MIRVEL_APP_ID io.github.mirvel.Mirvel)

# The debug information of a RelWithDebInfo build is four times the program;
# an installed copy goes without it. Packagers who split it off themselves
# (dh_strip) turn this off; `cmake --install --strip` asks for it as well.
option(MIRVEL_INSTALL_STRIP "Strip the program when installing it" ON)
if(MIRVEL_INSTALL_STRIP)
  install(CODE "if(NOT CMAKE_INSTALL_DO_STRIP)\n  set(CMAKE_INSTALL_DO_STRIP TRUE)\nendif()")
endif()
install(TARGETS mirvel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The patched editor library is Mirvel's own: it lives in a folder of its own,
# found through the program's run path, and brings Scintilla's licence.
if(TARGET mirvel_qscintilla)
  install(TARGETS mirvel_qscintilla LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/mirvel)
  file(RELATIVE_PATH _libdir ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR}/mirvel)
  set_target_properties(mirvel PROPERTIES INSTALL_RPATH "$ORIGIN/${_libdir}")
  install(FILES ${MIRVEL_QSCINTILLA_SOURCE_DIR}/scintilla/src/License.txt
          DESTINATION ${CMAKE_INSTALL_DATADIR}/licenses/mirvel RENAME Scintilla-License.txt)
endif()

install(FILES ${MIRVEL_RESOURCES}/mirvel.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/licenses/mirvel)

install(FILES ${MIRVEL_RESOURCES}/${MIRVEL_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The PNGs are rendered from the SVG ahead of time (scripts/render-icons.sh)
# so that building needs no SVG renderer.
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${MIRVEL_RESOURCES}/icons/hicolor/${size}x${size}/apps/mirvel.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${MIRVEL_RESOURCES}/icons/mirvel.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

install(FILES ${MIRVEL_RESOURCES}/${MIRVEL_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Installed straight onto this system (no DESTDIR staging for a package), the
# launcher's file types reach the desktop's "Open with" at once.
install(CODE "
  if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
    find_program(MIRVEL_UPDATE_DESKTOP_DATABASE update-desktop-database)
    if(MIRVEL_UPDATE_DESKTOP_DATABASE)
      execute_process(COMMAND \${MIRVEL_UPDATE_DESKTOP_DATABASE} -q
                              \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\")
    endif()
  endif()")
