# The fixture trees' libraries, as the program's own: a static library of every .cpp of the
# calling folder and its sub-folders, on the headers of src/.
function(mirvo_library name)
  file(GLOB_RECURSE sources ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()
