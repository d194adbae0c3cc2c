# The browser player, included by the top-level CMakeLists.txt under emcmake: zevp.js and
# zevp.wasm, with the page's files copied beside them into site/.
add_executable(zevp ${ZEV_PLATFORM_SOURCES} ${ZEV_FORMAT_SOURCES} ${ZEV_PLAYER_SOURCES}
  ${ZEV_HEADLESS_SOURCES} ${ZEV_WEB_SOURCES})
target_include_directories(zevp PRIVATE src)
target_compile_definitions(zevp PRIVATE ZEVP_VERSION="${PROJECT_VERSION}")
# fatalError leaves the player by a C++ exception.
target_compile_options(zevp PRIVATE -fexceptions)
set(ZEVP_GLUE ${CMAKE_SOURCE_DIR}/src/hosts/web/web_glue.js)
target_link_options(zevp PRIVATE
  -fexceptions
  # Every wait of the player sleeps in the page's event loop, and a busy player yields to it.
  -sASYNCIFY -sASYNCIFY_IMPORTS=['zevp_sleep','zevp_yield'] -sASYNCIFY_STACK_SIZE=65536
  -sMODULARIZE -sEXPORT_NAME=createZevp -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH -sFORCE_FILESYSTEM -sEXPORTED_RUNTIME_METHODS=['ccall','FS']
  # The page's Content-Security-Policy allows no eval.
  -sDYNAMIC_EXECUTION=0
  --js-library ${ZEVP_GLUE})
set_target_properties(zevp PROPERTIES SUFFIX ".js" LINK_DEPENDS ${ZEVP_GLUE}
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/site)

# The page itself.
set(ZEVP_PAGE_FILES index.html zevp-page.js zevp-page.css zevp-scorm.js)
foreach(f ${ZEVP_PAGE_FILES})
  configure_file(${CMAKE_SOURCE_DIR}/web/${f} ${CMAKE_BINARY_DIR}/site/${f} COPYONLY)
endforeach()
