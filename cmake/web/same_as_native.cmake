# Runs the native `skater` and the browser build (under node) headless with
# the same arguments, and fails unless both print the same scene after 600
# frames and the same autoplay reports.
# -DNATIVE=<skater> -DNODE=<node> -DWEB=<build/web> -DSOURCES=<source tree> -DASSETS=<assets>
# -DWORK=<scratch folder>
cmake_minimum_required(VERSION 3.25)
# Builds from different sources would differ for that reason alone: either
# build being older than a source file skips the comparison.
file(GLOB_RECURSE sources "${SOURCES}/app/*.cpp" "${SOURCES}/app/*.h" "${SOURCES}/engine/*.cpp" "${SOURCES}/engine/*.h"
     "${SOURCES}/game/*.cpp" "${SOURCES}/game/*.h")
list(FILTER sources EXCLUDE REGEX "/tests/")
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

# Runs both builds with the arguments and keeps the stdout lines that match
# `keep`, or fails.
function(compare name keep)
  file(MAKE_DIRECTORY "${WORK}/${name}/data")
  execute_process(COMMAND "${NATIVE}" ${ARGN} --data "${WORK}/${name}/data" --assets "${ASSETS}"
                  OUTPUT_VARIABLE native ERROR_VARIABLE native_err RESULT_VARIABLE native_rc)
  # The data package is found beside the page, so node runs in the build folder.
  execute_process(COMMAND "${NODE}" --no-experimental-fetch skater.js ${ARGN} WORKING_DIRECTORY "${WEB}"
                  OUTPUT_VARIABLE web ERROR_VARIABLE web_err RESULT_VARIABLE web_rc)
  if(NOT native_rc EQUAL 0 OR NOT web_rc EQUAL 0)
    message(FATAL_ERROR "${name}: native exited ${native_rc}:\n${native_err}\nweb exited ${web_rc}:\n${web_err}")
  endif()
  foreach(side native web)
    string(REPLACE ";" "\\;" text "${${side}}")
    string(REPLACE "\n" ";" lines "${text}")
    list(FILTER lines INCLUDE REGEX "${keep}")
    string(REPLACE ";" "\n" text "${lines}")
    file(WRITE "${WORK}/${name}/${side}.txt" "${text}\n")
    list(LENGTH lines ${side}_count)
  endforeach()
  file(READ "${WORK}/${name}/native.txt" native)
  file(READ "${WORK}/${name}/web.txt" web)
  if(native_count EQUAL 0)
    message(FATAL_ERROR "${name}: the native run printed nothing to compare")
  endif()
  if(NOT native STREQUAL web)
    execute_process(COMMAND diff "${WORK}/${name}/native.txt" "${WORK}/${name}/web.txt" OUTPUT_VARIABLE difference)
    string(SUBSTRING "${difference}" 0 3000 difference)
    message(FATAL_ERROR "${name}: the browser build differs from ${NATIVE}:\n${difference}")
  endif()
  message("${name}: the same ${native_count} lines")
endfunction()

compare(scene "^{" --headless --dump-scene --frames 600 --dt 0.016666 --seed 1)
# The autoplay's per-level reports and its closing line.
compare(autoplay "^({|skater: autoplay played)" --headless --autoplay --levels 3 --seed 7)
