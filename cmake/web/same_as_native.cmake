# Runs the native `skater` and the browser build (under node) headless with
# the same seed and frames, and fails unless both print the same scene.
# -DNATIVE=<skater> -DNODE=<node> -DWEB=<build/web> -DSOURCES=<source tree> -DASSETS=<assets>
# -DWORK=<scratch folder>
set(args --headless --dump-scene --frames 600 --dt 0.016666 --seed 1)

# Builds from different sources would differ for that reason alone: either
# build being older than a source file skips the comparison.
file(GLOB_RECURSE sources "${SOURCES}/app/*.cpp" "${SOURCES}/app/*.h" "${SOURCES}/engine/*.cpp" "${SOURCES}/engine/*.h"
     "${SOURCES}/game/*.cpp" "${SOURCES}/game/*.h")
set(newest 0)
foreach(source ${sources})
  file(TIMESTAMP "${source}" stamp "%s")
  if(stamp GREATER newest)
    set(newest ${stamp})
  endif()
endforeach()
foreach(build "${NATIVE}" "${WEB}/skater.wasm")
  file(TIMESTAMP "${build}" stamp "%s")
  if(NOT stamp OR stamp LESS newest)
    message("stale build: ${build} is older than the sources; rebuild both to compare them")
    return()
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/data")
execute_process(COMMAND "${NATIVE}" ${args} --data "${WORK}/data" --assets "${ASSETS}"
                OUTPUT_FILE "${WORK}/native.txt" ERROR_VARIABLE native_err RESULT_VARIABLE native_rc)
# The data package is found beside the page, so node runs in the build folder.
execute_process(COMMAND "${NODE}" --no-experimental-fetch skater.js ${args} WORKING_DIRECTORY "${WEB}"
                OUTPUT_FILE "${WORK}/web.txt" ERROR_VARIABLE web_err RESULT_VARIABLE web_rc)
if(NOT native_rc EQUAL 0 OR NOT web_rc EQUAL 0)
  message(FATAL_ERROR "native exited ${native_rc}:\n${native_err}\nweb exited ${web_rc}:\n${web_err}")
endif()
file(READ "${WORK}/native.txt" native)
file(READ "${WORK}/web.txt" web)
if(native STREQUAL "")
  message(FATAL_ERROR "the native run printed no scene")
endif()
if(NOT native STREQUAL web)
  execute_process(COMMAND diff "${WORK}/native.txt" "${WORK}/web.txt" OUTPUT_VARIABLE difference)
  string(SUBSTRING "${difference}" 0 3000 difference)
  message(FATAL_ERROR "the browser build's scene differs from the one of ${NATIVE}:\n${difference}")
endif()
string(REGEX MATCHALL "\n" lines "${native}")
list(LENGTH lines count)
message("same scene after 600 frames: ${count} objects")
