# The golden run: the autoplay of three levels with seed 1 at the fixed frame
# time of 1/60 s, headless, from fresh progress, with the state of the open
# scene folded into a hash after every frame (skater --scene-hash: every
# object's path, active flag and world position rounded to a thousandth). The
# native build (skater.golden_hash) and the browser build under node
# (web.golden_hash) must both print the value below.
#
# A change that moves the game on purpose (an object added, renamed or moved,
# a speed, a timing or the bot's steering changed) changes the value: update
# GOLDEN in the same commit and say in the commit message why the game moved.
# A change that was not meant to move the game and changes the value is a
# fault to find, not a value to update.
#
# -DEXE=<program> [-DPRE=<arguments before the game's, separated by "|">]
# [-DDATA=<a data folder, emptied first>] [-DDIR=<folder to run in>]
cmake_minimum_required(VERSION 3.25)
set(GOLDEN "28bbe3c5df1dffcd over 7050 frames")

set(args --headless --autoplay --levels 3 --seed 1 --dt 0.016666668 --scene-hash)
if(PRE)
  string(REPLACE "|" ";" pre "${PRE}")
  list(PREPEND args ${pre})
endif()
if(DATA)
  file(REMOVE_RECURSE "${DATA}")
  file(MAKE_DIRECTORY "${DATA}")
  list(APPEND args --data "${DATA}")
endif()
if(NOT DIR)
  set(DIR "${CMAKE_CURRENT_BINARY_DIR}")
endif()
execute_process(COMMAND "${EXE}" ${args} WORKING_DIRECTORY "${DIR}" RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${EXE} ${args} exited ${rc}:\n${out}\n${err}")
endif()
if(NOT out MATCHES "skater: scene hash ([0-9a-f]+ over [0-9]+ frames)")
  message(FATAL_ERROR "no scene hash in the output of ${EXE} ${args}:\n${out}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL GOLDEN)
  message(FATAL_ERROR "scene hash ${CMAKE_MATCH_1}, the golden run gives ${GOLDEN}: the game moved "
                      "(see the top of ${CMAKE_CURRENT_LIST_FILE})")
endif()
message("scene hash ${CMAKE_MATCH_1}, as the golden run")
