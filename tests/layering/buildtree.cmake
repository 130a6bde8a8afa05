# Configures a tree with CMake's link graph written beside it, and builds it with Ninja so that
# its objects' dependency lists are recorded: what checklayers.cmake reads.
#   cmake -DSOURCE=<tree> -DBUILD=<folder> [-DFULL=ON] -P buildtree.cmake
# FULL: only configure (the program's own tree, built by the build itself).
cmake_minimum_required(VERSION 3.25)
file(MAKE_DIRECTORY "${BUILD}")
# One graph of the whole build, no file per target.
file(WRITE "${BUILD}/CMakeGraphVizOptions.cmake"
     "set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)\nset(GRAPHVIZ_GENERATE_DEPENDERS FALSE)\n")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${BUILD}" -G Ninja --graphviz=${BUILD}/links.dot
                OUTPUT_QUIET RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "layering: configuring ${SOURCE} failed")
endif()
if(NOT FULL)
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD}" OUTPUT_QUIET RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "layering: building ${SOURCE} failed")
  endif()
endif()
