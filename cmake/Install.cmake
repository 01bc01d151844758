# SPDX-License-Identifier: GPL-3.0-or-later
# Desktop integration: the launcher, the icon in every size the hicolor theme
# looks up, and the AppStream description for software centres.
set(MIRVEL_RESOURCES ${CMAKE_CURRENT_SOURCE_DIR}/resources)

install(FILES ${MIRVEL_RESOURCES}/mirvel.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The PNGs are rendered from the SVG ahead of time (scripts/render-icons.sh)
# so that building needs no SVG renderer.
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${MIRVEL_RESOURCES}/icons/hicolor/${size}x${size}/apps/mirvel.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${MIRVEL_RESOURCES}/icons/mirvel.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

install(FILES ${MIRVEL_RESOURCES}/io.github.mirvel.Mirvel.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
