# The browser build's own targets: the link of `skater` into skater.js, .wasm
# and .data, the size report, and the tests (CTest label `web`), all run
# under node. The other areas' test suites are native; this build does not
# compile them (SKATER_TESTS is off in the `web` preset).
enable_testing()

find_program(SKATER_NODE node REQUIRED)
set(SKATER_WEB_DIR "${PROJECT_SOURCE_DIR}/web")

# skater_add_web_test(NAME SOURCES ... LIBS ... [PRE_JS file ...])
# A GoogleTest executable for the browser build, run under node. PRE_JS files
# (relative to the calling folder) run before the program, e.g. to stand in
# for a browser API that node lacks.
function(skater_add_web_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;PRE_JS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main skater_options)
  foreach(js ${T_PRE_JS})
    get_filename_component(js "${js}" ABSOLUTE)
    target_link_options(${name} PRIVATE "SHELL:--pre-js ${js}")
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS "${js}")
  endforeach()
  add_test(NAME ${name} COMMAND ${SKATER_NODE} --no-experimental-fetch $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES LABELS web)
endfunction()

# `skater` is made in app/; its browser link flags are set once every folder
# has been read.
function(_skater_web_link_game)
  if(NOT TARGET skater)
    return()
  endif()
  # The assets as they are, but the fonts as cut down to what the game shows
  # (cmake/SkaterFonts.cmake).
  if(NOT TARGET shipped_fonts)
    message(FATAL_ERROR "web: the browser build ships its fonts cut down by pyftsubset (Debian's fonttools); "
                        "install it with scripts/setup")
  endif()
  file(GLOB asset_folders LIST_DIRECTORIES true RELATIVE "${PROJECT_SOURCE_DIR}/assets"
       CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/assets/*")
  list(REMOVE_ITEM asset_folders fonts)
  foreach(folder ${asset_folders})
    target_link_options(skater PRIVATE "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/assets/${folder}@/assets/${folder}")
    file(GLOB_RECURSE files CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/assets/${folder}/*")
    set_property(TARGET skater APPEND PROPERTY LINK_DEPENDS ${files})
  endforeach()
  add_dependencies(skater shipped_fonts)
  # emmalloc is 3.5 KiB smaller gzipped than dlmalloc and plays the golden
  # run within 2% of its time under node; every browser the game runs in has
  # TextDecoder, so its fallback is left out.
  target_link_options(skater PRIVATE
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 -sMALLOC=emmalloc -sTEXTDECODER=2
    "SHELL:--preload-file ${SKATER_SHIPPED_ASSETS}/fonts@/assets/fonts"
    "SHELL:--pre-js ${SKATER_WEB_DIR}/pre.js")
  set_property(TARGET skater APPEND PROPERTY LINK_DEPENDS ${SKATER_SHIPPED_FONT_FILES} ${SKATER_WEB_DIR}/pre.js)

  # Every link of the game prints what a player downloads, gzipped.
  set(size_script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/web_size.cmake)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/web-size.stamp
    COMMAND ${CMAKE_COMMAND} -DDIR=${CMAKE_BINARY_DIR} -P ${size_script}
    COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/web-size.stamp
    DEPENDS skater ${size_script}
    VERBATIM)
  add_custom_target(web_size ALL DEPENDS ${CMAKE_BINARY_DIR}/web-size.stamp)

  # The page and its glue sit beside skater.js, so build/web is the site.
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/index.html ${CMAKE_BINARY_DIR}/manifest.webmanifest
    COMMAND ${CMAKE_COMMAND} -E copy ${SKATER_WEB_DIR}/index.html ${SKATER_WEB_DIR}/manifest.webmanifest
            ${CMAKE_BINARY_DIR}
    DEPENDS ${SKATER_WEB_DIR}/index.html ${SKATER_WEB_DIR}/manifest.webmanifest
    VERBATIM)

  # The home-screen icons, painted from the game's own sprites by
  # web/app_icon.cpp, run under node with the real file system.
  add_executable(web_app_icon ${SKATER_WEB_DIR}/app_icon.cpp)
  target_link_libraries(web_app_icon PRIVATE skater_game skater_options)
  target_link_options(web_app_icon PRIVATE -sNODERAWFS=1)
  set_target_properties(web_app_icon PROPERTIES OUTPUT_NAME app_icon RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/web-tools)
  set(icons icons/icon-192.png icons/icon-512.png)
  list(TRANSFORM icons PREPEND ${CMAKE_BINARY_DIR}/ OUTPUT_VARIABLE icon_files)
  add_custom_command(OUTPUT ${icon_files}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons
    COMMAND ${SKATER_NODE} --no-experimental-fetch $<TARGET_FILE:web_app_icon> ${CMAKE_BINARY_DIR}/icons
    DEPENDS web_app_icon
    VERBATIM)

  # The service worker that keeps the build for playing offline, versioned by
  # the files it keeps.
  # (skater.wasm and skater.data come with every link of skater.js.)
  set(kept index.html manifest.webmanifest skater.js skater.wasm skater.data ${icons})
  set(worker_script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/service_worker.cmake)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/service-worker.js
    COMMAND ${CMAKE_COMMAND} -DDIR=${CMAKE_BINARY_DIR} -DTEMPLATE=${SKATER_WEB_DIR}/service-worker.js.in
            "-DFILES=${kept}" -P ${worker_script}
    DEPENDS skater ${CMAKE_BINARY_DIR}/index.html ${CMAKE_BINARY_DIR}/manifest.webmanifest ${icon_files}
            ${SKATER_WEB_DIR}/service-worker.js.in ${worker_script}
    VERBATIM)
  add_custom_target(web_page ALL DEPENDS ${CMAKE_BINARY_DIR}/service-worker.js)

  # Under node the data package is read relative to the working folder.
  add_test(NAME web.headless_run
           COMMAND ${SKATER_NODE} --no-experimental-fetch skater.js --headless --frames 10 --dt 0.016666 --seed 1
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(web.headless_run PROPERTIES LABELS web
    PASS_REGULAR_EXPRESSION "ran 10 frames"
    FAIL_REGULAR_EXPRESSION "stopped by an unexpected error|Aborted|RuntimeError")

  # The golden run gives the same scene hash as the native build's
  # skater.golden_hash: the value is written in the script.
  add_test(NAME web.golden_hash
           COMMAND ${CMAKE_COMMAND} -DEXE=${SKATER_NODE} "-DPRE=--no-experimental-fetch|skater.js" -DDIR=${CMAKE_BINARY_DIR}
                   -P ${PROJECT_SOURCE_DIR}/app/tests/golden_hash.cmake)
  set_tests_properties(web.golden_hash PROPERTIES LABELS web)

  # The simulation is the same in both builds: a native `skater` (the ci
  # preset's, when it has been built) and this one print the same scene.
  set(SKATER_NATIVE_SKATER "${PROJECT_SOURCE_DIR}/build/ci/skater" CACHE FILEPATH
      "A native skater to compare the browser build with")
  if(EXISTS "${SKATER_NATIVE_SKATER}")
    add_test(NAME web.same_as_native
             COMMAND ${CMAKE_COMMAND} -DNATIVE=${SKATER_NATIVE_SKATER} -DNODE=${SKATER_NODE} -DWEB=${CMAKE_BINARY_DIR}
                     -DSOURCES=${PROJECT_SOURCE_DIR} -DASSETS=${PROJECT_SOURCE_DIR}/assets
                     -DWORK=${CMAKE_BINARY_DIR}/same-as-native
                     -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/same_as_native.cmake)
    set_tests_properties(web.same_as_native PROPERTIES LABELS web SKIP_REGULAR_EXPRESSION "stale build:"
      ENVIRONMENT "ALSOFT_DRIVERS=null;SDL_VIDEODRIVER=offscreen;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp")
  else()
    message(STATUS "web: no native skater at ${SKATER_NATIVE_SKATER}; web.same_as_native is not run")
  endif()

  # SDL2, WebGL 2, OpenAL and touch as this build compiles them, on a canvas
  # of the browser test's (web-tests/sdl_smoke.js).
  add_executable(web_sdl_smoke ${SKATER_WEB_DIR}/tests/sdl_smoke.cpp)
  target_link_libraries(web_sdl_smoke PRIVATE SDL2::SDL2 OpenAL::OpenAL skater_options)
  target_link_options(web_sdl_smoke PRIVATE -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)
  set_target_properties(web_sdl_smoke PROPERTIES OUTPUT_NAME sdl_smoke
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/web-tests)

  # The engine's window on the same kind of canvas (web-tests/window_check.js).
  add_executable(web_window_check ${SKATER_WEB_DIR}/tests/window_check.cpp)
  target_link_libraries(web_window_check PRIVATE engine_window skater_options)
  target_link_options(web_window_check PRIVATE -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)
  set_target_properties(web_window_check PROPERTIES OUTPUT_NAME window_check
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/web-tests)

  # The page in Debian's Chromium through playwright-core (package.json;
  # scripts/setup installs both). It fails, saying why, when either is missing.
  add_test(NAME web.browser COMMAND ${SKATER_NODE} ${SKATER_WEB_DIR}/tests/browser_test.mjs ${CMAKE_BINARY_DIR})
  set_tests_properties(web.browser PROPERTIES LABELS web TIMEOUT 600)
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _skater_web_link_game)
