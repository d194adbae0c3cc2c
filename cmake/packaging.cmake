# Installation and the Debian package: the programs in bin/ with their manual pages, the
# side files (and the demo) in share/zevp/, where the player finds them with
# --data-dir=/usr/share/zevp, the desktop entry with the .zev type and the icon, and the
# package's copyright and changelog in share/doc/zevp/.
include(GNUInstallDirs)
set(ZEVP_DATA_DESTINATION ${CMAKE_INSTALL_DATADIR}/zevp)

install(TARGETS zevp)
# The window module, found by the program relative to its own folder (so a relocated prefix
# keeps working); dpkg-shlibdeps reads SDL2 from it. It is the program's private part, no
# library for others: in libexec, where the package needs no ldconfig run for it.
set(ZEVP_MODULE_DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/zevp)
install(TARGETS zevp_window LIBRARY DESTINATION ${ZEVP_MODULE_DESTINATION})
file(RELATIVE_PATH ZEVP_MODULE_FROM_BIN /prefix/${CMAKE_INSTALL_BINDIR}
     /prefix/${ZEVP_MODULE_DESTINATION})
set_property(SOURCE src/hosts/window/host_module.cpp APPEND PROPERTY COMPILE_DEFINITIONS
             ZEVP_MODULE_DIR="${ZEVP_MODULE_FROM_BIN}")
install(TARGETS zevc)
install(TARGETS zevdump)
install(TARGETS zevfont)
install(FILES ${CMAKE_BINARY_DIR}/font.lib DESTINATION ${ZEVP_DATA_DESTINATION})
install(FILES ${CMAKE_BINARY_DIR}/star.lib DESTINATION ${ZEVP_DATA_DESTINATION})
# The demo as the player finds it without arguments: cd /usr/share/zevp/demo && zevp
install(FILES ${CMAKE_BINARY_DIR}/demo/tmp.zev ${CMAKE_BINARY_DIR}/demo/font.lib
              ${CMAKE_BINARY_DIR}/demo/star.lib DESTINATION ${ZEVP_DATA_DESTINATION}/demo)

# Where a desktop user starts the player: the menu entry (which asks for a file when started
# without one), the .zev type it opens, and the icon of both.
set(ZEVP_DESKTOP ${CMAKE_SOURCE_DIR}/data/desktop)
install(FILES ${ZEVP_DESKTOP}/zevp.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ZEVP_DESKTOP}/zevp-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME zevp.xml)
install(FILES ${ZEVP_DESKTOP}/zevp.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The manual pages, made from each program's --help by help2man (Debian: help2man) and
# compressed as Debian keeps them.
find_program(HELP2MAN help2man)
find_program(GZIP gzip)
if(HELP2MAN AND GZIP)
  set(ZEVP_MAN_DIR ${CMAKE_BINARY_DIR}/man)
  set(man_pages)
  foreach(entry "zevp|play task sets: lessons and tests on a virtual DOS PC"
                "zevc|build a task set from BASIC sources, pictures and maps"
                "zevdump|list, extract and unpack the blocks of a task set"
                "zevfont|build the player's font library from console fonts")
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 program)
    list(GET entry 1 summary)
    set(page ${ZEVP_MAN_DIR}/${program}.1)
    add_custom_command(
      OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${ZEVP_MAN_DIR}
      COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=1
              --version-string=${PROJECT_VERSION} --name=${summary} --output=${page}
              $<TARGET_FILE:${program}>
      COMMAND ${GZIP} -9nf ${page}
      DEPENDS ${program}
      COMMENT "Writing the manual page of ${program}"
      VERBATIM)
    list(APPEND man_pages ${page}.gz)
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${man_pages})
  install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(WARNING "help2man or gzip is missing: no manual pages (scripts/deps.sh installs help2man)")
endif()

# Debian's changelog form, compressed as Debian keeps it.
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
  COMMAND ${GZIP} -9nc ${CMAKE_SOURCE_DIR}/data/debian/changelog > ${CMAKE_BINARY_DIR}/doc/changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/data/debian/changelog
  VERBATIM)
add_custom_target(package_doc ALL DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog.gz)
install(FILES ${CMAKE_SOURCE_DIR}/data/debian/copyright ${CMAKE_BINARY_DIR}/doc/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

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
set(CPACK_PACKAGE_CONTACT "zevp maintainers <maintainers@users.noreply.c-seed-dc6337cc.example>")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
# The shared libraries the programs and the window module link (SDL2, libpng, zlib, the C++
# runtime) decide the dependencies, with the versions dpkg-shlibdeps finds.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The player opens libpng only when it writes a picture (dlopen), which dpkg-shlibdeps cannot
# see: the package of the libpng the build found is named here, in the form its shlibs file
# gives (Debian 12: libpng16-16 (>= 1.6.2-1)).
find_package(PNG QUIET)
find_program(DPKG_QUERY dpkg-query)
if(PNG_FOUND AND DPKG_QUERY)
  file(REAL_PATH "${PNG_LIBRARY}" png_library)
  # dpkg knows a file of a merged /usr under the path its package gives, with or without /usr.
  string(REGEX REPLACE "^/usr/" "/" png_library_unmerged "${png_library}")
  execute_process(COMMAND ${DPKG_QUERY} -S "${png_library}" OUTPUT_VARIABLE png_owner
                  ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT png_owner)
    execute_process(COMMAND ${DPKG_QUERY} -S "${png_library_unmerged}" OUTPUT_VARIABLE png_owner
                    ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  string(REGEX MATCH "^[^:]+" png_package "${png_owner}")
  if(png_package)
    set(png_dependency "${png_package}")
    execute_process(COMMAND ${DPKG_QUERY} --control-path "${png_package}" shlibs
                    OUTPUT_VARIABLE png_shlibs ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(png_shlibs AND EXISTS "${png_shlibs}")
      file(STRINGS "${png_shlibs}" png_rows REGEX "^libpng[0-9]* [0-9]+ ")
      if(png_rows)
        list(GET png_rows 0 png_row)
        string(REGEX MATCH "^[^ ]+ [^ ]+ (.+)$" png_row "${png_row}")
        set(png_dependency "${CMAKE_MATCH_1}")
      endif()
    endif()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "${png_dependency}")
  endif()
endif()
include(CPack)
