# Every dependency comes from the system (Debian's packages); nothing is
# downloaded at build time. scripts/packages.txt lists the packages.
find_package(PkgConfig REQUIRED)

if(EMSCRIPTEN)
  # Debian ships GoogleTest's sources with libgtest-dev; browser builds compile
  # them for wasm, for the engine core's tests and the web build's own. Outside
  # the default target, they cost nothing where no test links them.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # emcc's optimising link runs node scripts that need Debian's acorn; every
  # link of the browser builds (the engine core's tests too) gets its folder,
  # whether or not the build was started through a preset or scripts/test.
  foreach(dir /usr/share/nodejs /usr/lib/nodejs)
    if(EXISTS ${dir}/acorn/package.json)
      set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env NODE_PATH=${dir}")
      break()
    endif()
  endforeach()
elseif(SKATER_TESTS)
  find_package(GTest CONFIG REQUIRED)
endif()

if(NOT SKATER_CORE_ONLY AND EMSCRIPTEN)
  # The browser build compiles its libraries from Debian's sources.
  include(${CMAKE_CURRENT_LIST_DIR}/web/WebDependencies.cmake)
elseif(NOT SKATER_CORE_ONLY)
  find_package(nlohmann_json 3.11 CONFIG REQUIRED)
  find_package(SQLite3 REQUIRED)
  pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
  find_package(OpenAL REQUIRED)
  find_package(SDL2 CONFIG REQUIRED)
  pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
  if(SKATER_BENCH)
    find_package(benchmark REQUIRED)
  endif()
endif()

# glm is header-only. The browser build cannot see /usr/include as a whole
# (its own libc headers live in the emscripten sysroot), so it gets a folder
# that holds only glm.
add_library(skater_glm INTERFACE)
if(EMSCRIPTEN)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/glm-include)
  file(CREATE_LINK /usr/include/glm ${CMAKE_BINARY_DIR}/glm-include/glm SYMBOLIC)
  target_include_directories(skater_glm SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/glm-include)
else()
  find_package(glm CONFIG REQUIRED)
  target_link_libraries(skater_glm INTERFACE glm::glm)
endif()
