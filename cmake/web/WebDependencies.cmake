# The browser build's dependencies, under the target names the native build
# gets from find_package and pkg-config, so that no other CMake file needs to
# know which build it is in:
#   SDL2::SDL2         SDL 2 compiled from Debian's libsdl2 source package
#   PkgConfig::BULLET  Bullet (single precision) from Debian's bullet source package
#   OpenAL::OpenAL     emscripten's own OpenAL on Web Audio
#   PkgConfig::STB     stb's headers, with the implementations the engine uses
#   nlohmann_json::nlohmann_json
# The source packages are unpacked by scripts/fetch-web-sources; nothing is
# downloaded here.
set(SKATER_WEB_SOURCES "${PROJECT_SOURCE_DIR}/build/web-sources" CACHE PATH
    "Folder holding the unpacked SDL2 and bullet source packages (scripts/fetch-web-sources)")
set(_sdl "${SKATER_WEB_SOURCES}/SDL2")
set(_bullet "${SKATER_WEB_SOURCES}/bullet")
if(NOT EXISTS "${_sdl}/include/SDL_config_emscripten.h" OR NOT EXISTS "${_bullet}/src/btBulletDynamicsAll.cpp")
  message(FATAL_ERROR "The browser build needs Debian's SDL2 and bullet sources in ${SKATER_WEB_SOURCES}: "
                      "run scripts/fetch-web-sources first.")
endif()

# Headers from /usr/include reach the browser build only through folders that
# hold nothing else: /usr/include as a whole would shadow emscripten's libc.
function(_skater_web_header_folder name)
  set(dir "${CMAKE_BINARY_DIR}/web-include/${name}")
  file(MAKE_DIRECTORY "${dir}")
  foreach(entry ${ARGN})
    get_filename_component(leaf "${entry}" NAME)
    if(NOT EXISTS "${dir}/${leaf}")
      file(CREATE_LINK "${entry}" "${dir}/${leaf}" SYMBOLIC)
    endif()
  endforeach()
endfunction()

# Third-party code is compiled without our warnings and at full optimisation
# whatever the build type: it is not ours to fix.
set(_third_party_flags -w -O2)

# --- SDL 2: its source list compiled against SDL_config_emscripten.h (which
# SDL_config.h picks for __EMSCRIPTEN__). Threads are off there, so the
# generic thread stubs stand in. The game asks SDL for a window, its GL
# context, events and time only (its sound is OpenAL's, its vibration the
# page's): SDL's own audio, joystick, sensor, power, render and YUV code is
# left out, and so are its software blitters (SDL_LEAN_AND_MEAN), which only
# surfaces need and the game blits none. Starting a subsystem left out fails
# with SDL's "not built with ... support" error; a blit would take SDL's
# slower generic path.
set(_sdl_dirs
  . atomic cpuinfo dynapi events file filesystem/emscripten loadso/dlopen locale locale/emscripten misc
  misc/emscripten stdlib thread thread/generic timer timer/unix video video/emscripten)
set(_sdl_disabled SDL_LEAN_AND_MEAN SDL_AUDIO_DISABLED SDL_JOYSTICK_DISABLED SDL_SENSOR_DISABLED SDL_POWER_DISABLED
                  SDL_RENDER_DISABLED)
list(TRANSFORM _sdl_disabled APPEND =1)
set(_sdl_sources)
foreach(dir ${_sdl_dirs})
  file(GLOB found CONFIGURE_DEPENDS "${_sdl}/src/${dir}/*.c")
  list(APPEND _sdl_sources ${found})
endforeach()
add_library(skater_web_sdl2 STATIC ${_sdl_sources})
target_include_directories(skater_web_sdl2 SYSTEM PUBLIC "${_sdl}/include")
target_compile_definitions(skater_web_sdl2 PRIVATE ${_sdl_disabled})
# SDL's part of a frame is small (the events and the GL context live in the
# browser's JavaScript): compiled for size.
target_compile_options(skater_web_sdl2 PRIVATE ${_third_party_flags} -Os -sUSE_SDL=0)
target_compile_options(skater_web_sdl2 INTERFACE -sUSE_SDL=0)
# SDL's JavaScript side calls back into these through dynCall.
# (A file, since a '$' does not pass through CMake, ninja and the shell.)
target_link_options(skater_web_sdl2 INTERFACE
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_CURRENT_LIST_DIR}/sdl2_library_funcs.json")
add_library(SDL2::SDL2 ALIAS skater_web_sdl2)

# --- Bullet: its three single-file builds, single precision like Debian's
# libbullet-dev.
add_library(skater_web_bullet STATIC
  "${_bullet}/src/btLinearMathAll.cpp" "${_bullet}/src/btBulletCollisionAll.cpp"
  "${_bullet}/src/btBulletDynamicsAll.cpp")
target_include_directories(skater_web_bullet SYSTEM PUBLIC "${_bullet}/src")
target_compile_options(skater_web_bullet PRIVATE ${_third_party_flags})
add_library(PkgConfig::BULLET ALIAS skater_web_bullet)

# --- OpenAL: emscripten's built-in library.
add_library(skater_web_openal INTERFACE)
target_link_options(skater_web_openal INTERFACE -lopenal)
add_library(OpenAL::OpenAL ALIAS skater_web_openal)

# --- stb: Debian's libstb.so holds the implementations for the native build
# only; here they are compiled in.
_skater_web_header_folder(stb /usr/include/stb/stb_truetype.h /usr/include/stb/stb_image.h
                          /usr/include/stb/stb_image_write.h /usr/include/stb/stb_rect_pack.h)
add_library(skater_web_stb STATIC "${CMAKE_CURRENT_LIST_DIR}/stb_implementation.c")
target_include_directories(skater_web_stb SYSTEM PUBLIC "${CMAKE_BINARY_DIR}/web-include/stb")
target_compile_options(skater_web_stb PRIVATE ${_third_party_flags})
add_library(PkgConfig::STB ALIAS skater_web_stb)

# --- nlohmann-json: header only.
_skater_web_header_folder(json /usr/include/nlohmann)
add_library(skater_web_json INTERFACE)
target_include_directories(skater_web_json SYSTEM INTERFACE "${CMAKE_BINARY_DIR}/web-include/json")
add_library(nlohmann_json::nlohmann_json ALIAS skater_web_json)

include(${CMAKE_CURRENT_LIST_DIR}/WebTargets.cmake)
