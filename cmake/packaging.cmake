# Installation and the Debian package: the programs in bin/, the side files (and the demo)
# in share/zevp/, where the player finds them with --data-dir=/usr/share/zevp.
include(GNUInstallDirs)
set(ZEVP_DATA_DESTINATION ${CMAKE_INSTALL_DATADIR}/zevp)

install(TARGETS zevp)
# The window module, found by the program relative to its own folder (so a relocated prefix
# keeps working); dpkg-shlibdeps reads SDL2 from it.
set(ZEVP_MODULE_DESTINATION ${CMAKE_INSTALL_LIBDIR}/zevp)
install(TARGETS zevp_window LIBRARY DESTINATION ${ZEVP_MODULE_DESTINATION})
file(RELATIVE_PATH ZEVP_MODULE_FROM_BIN /prefix/${CMAKE_INSTALL_BINDIR}
     /prefix/${ZEVP_MODULE_DESTINATION})
set_property(SOURCE src/platform/host_module.cpp APPEND PROPERTY COMPILE_DEFINITIONS
             ZEVP_MODULE_DIR="${ZEVP_MODULE_FROM_BIN}")
install(TARGETS zevc)
install(TARGETS zevdump)
install(TARGETS zevfont)
install(FILES ${CMAKE_BINARY_DIR}/font.lib DESTINATION ${ZEVP_DATA_DESTINATION})
install(FILES ${CMAKE_BINARY_DIR}/star.lib DESTINATION ${ZEVP_DATA_DESTINATION})
# The demo as the player finds it without arguments: cd /usr/share/zevp/demo && zevp
install(FILES ${CMAKE_BINARY_DIR}/demo/tmp.zev ${CMAKE_BINARY_DIR}/demo/font.lib
              ${CMAKE_BINARY_DIR}/demo/star.lib DESTINATION ${ZEVP_DATA_DESTINATION}/demo)

set(CPACK_PACKAGE_NAME zevp)
set(CPACK_PACKAGE_VENDOR "zevp")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Player and authoring tools for BASIC task sets")
set(CPACK_PACKAGE_DESCRIPTION [[
zevp plays task sets: lessons and tests whose tasks are scripts in a small
BASIC dialect, packed with pictures and maps into one container file, on a
virtual DOS PC with VGA, PC speaker, keyboard and mouse. zevc builds task sets
from a folder of BASIC sources, PNG pictures and text maps and checks them;
zevdump lists, extracts and unpacks any task set; zevfont builds the player's
font library. A demo lesson is in /usr/share/zevp/demo.]])
set(CPACK_PACKAGE_CONTACT "zevp maintainers <zevp@localhost>")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
# The shared libraries the programs and the window module link (SDL2, libpng, zlib, the C++
# runtime) decide the
# dependencies, with the versions dpkg-shlibdeps finds.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
