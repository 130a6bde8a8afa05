# mirvo_library(NAME DEPS...): a static library of every .cpp/.h/.qrc in the calling folder.
function(mirvo_library name)
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  if(NOT sources)
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARGN})
  target_compile_options(${name} PRIVATE -Wall -Wextra)
endfunction()

# mirvo_test(NAME LIBS...): one QtTest executable of every tst_*.cpp in the calling folder,
# run by the shared test main (tests/support) that runs each test class in turn.
function(mirvo_test name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE mirvo_testsupport ${ARGN})
  target_compile_definitions(${name} PRIVATE MIRVO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             MIRVO_SHARED_DIR="${PROJECT_SOURCE_DIR}/../shared")
  add_test(NAME ${name} COMMAND ${name})
  # A test function that hangs (a window left open) is stopped with its stack. Qt 6.4 counts the
  # time over all rows of a data-driven function, so the limit is set for a whole table's rows
  # on a slow machine.
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTEST_FUNCTION_TIMEOUT=300000"
                                          TIMEOUT 900)
endfunction()
