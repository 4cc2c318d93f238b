# Warnings and sanitizers for every target of the project, as one interface
# library that each target links.
add_library(skater_options INTERFACE)
target_compile_options(skater_options INTERFACE -Wall -Wextra)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 14)
  # g++ 12 at -O2 warns of an overlapping memcpy inside std::string wherever a
  # literal is put before a temporary string ("+" + std::to_string(n)): a
  # known false positive of its basic_string::_M_replace. Its other -Wrestrict
  # cases need restrict pointers, which this code does not use.
  target_compile_options(skater_options INTERFACE -Wno-restrict)
endif()
if(EMSCRIPTEN)
  # Exceptions are off by default in emscripten; everything, GoogleTest
  # included, is built with them on.
  string(APPEND CMAKE_CXX_FLAGS " -fwasm-exceptions")
  string(APPEND CMAKE_EXE_LINKER_FLAGS " -fwasm-exceptions -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1")
  target_compile_options(skater_options INTERFACE -Wno-deprecated-experimental-coroutine -sUSE_SDL=0)
  # -O2 plays as fast as -O3 in the browser (the autoplay under node) and
  # downloads 20 KiB less.
  target_compile_options(skater_options INTERFACE -O2)
  target_link_options(skater_options INTERFACE -O2)
  if(NOT SKATER_CORE_ONLY)
    # The game and its libraries are optimised as one program at the link:
    # 12 KiB less to download, and it plays as fast. Virtual functions that
    # no call reaches (much of Bullet's debug drawing and serialisation) are
    # dropped there too, which needs every class hidden inside the program.
    string(APPEND CMAKE_C_FLAGS " -flto")
    string(APPEND CMAKE_CXX_FLAGS " -flto -fvisibility=hidden -fwhole-program-vtables -fvirtual-function-elimination")
    string(APPEND CMAKE_EXE_LINKER_FLAGS " -flto")
  endif()
endif()

# Sources of `target` that run now and then, not every frame (building
# scenes, records and models; the shop and the panels between rounds; the
# options, the reports, the store and the analytics; the app's glue around
# each frame), compiled for size in the browser build; -Os everywhere would
# make the game five times slower there.
function(skater_small_in_browser target)
  if(EMSCRIPTEN)
    set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS -Os)
  endif()
endfunction()
if(SKATER_FUZZ)
  # Coverage for libFuzzer everywhere; the fuzz executables add its main.
  # UBSan's check of calls through function pointers is left out: with the
  # coverage, clang 14 cannot assemble its prologue data in coroutines
  # ("Cannot represent a difference across sections").
  target_compile_options(skater_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function
                                                  -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(skater_options INTERFACE -fsanitize=address,undefined)
elseif(SKATER_SANITIZE)
  target_compile_options(skater_options INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(skater_options INTERFACE -fsanitize=address,undefined)
endif()
