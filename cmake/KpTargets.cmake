# Helpers that keep each folder's CMakeLists.txt to a line or two.

# kp_library(<name> [DEPS <targets...>])
# A static library of every .cpp under the calling folder (header-only when there is none).
# Sources include headers by their path under src/ ("platform/core/Engine.h") or, for the
# server, under the project root ("server/...").
function(kp_library name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # A subfolder with a CMakeLists.txt of its own is another target: leave its sources to it.
  set(srcs)
  foreach(src ${all})
    get_filename_component(dir ${src} DIRECTORY)
    set(own TRUE)
    while(NOT dir STREQUAL CMAKE_CURRENT_SOURCE_DIR)
      if(EXISTS ${dir}/CMakeLists.txt)
        set(own FALSE)
        break()
      endif()
      get_filename_component(dir ${dir} DIRECTORY)
    endwhile()
    if(own)
      list(APPEND srcs ${src})
    endif()
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()
endfunction()

# kp_test(<name> LABELS <labels...> [DEPS <targets...>] [SOURCES <files...>])
# One GoogleTest executable; every test case becomes a CTest test carrying the labels.
# Without SOURCES, every .cpp in the calling folder is a source.
function(kp_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "LABELS;DEPS;SOURCES" ${ARGN})
  if(NOT A_SOURCES)
    file(GLOB A_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}
                                               ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
      KP_SOURCE_DIR="${PROJECT_SOURCE_DIR}" KP_BINARY_DIR="${PROJECT_BINARY_DIR}"
      KP_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
  # No test, nor any program it starts, reaches the desktop session's bus: its notification
  # server would change what the app shows (a permission toast) and show notifications on the
  # developer's screen. The push tests start a bus of their own.
  set(env ENVIRONMENT_MODIFICATION "DBUS_SESSION_BUS_ADDRESS=unset:")
  if(KP_SANITIZE)
    # Reaches the processes a test starts too (the app under Xvfb).
    list(APPEND env ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp")
  endif()
  # NO_PRETTY_VALUES: a parameterised test is named by its name generator alone, never with a
  # dump of its parameter's bytes appended.
  gtest_discover_tests(${name} NO_PRETTY_VALUES PROPERTIES LABELS "${A_LABELS}" TIMEOUT ${A_TIMEOUT}
                       ${env} DISCOVERY_TIMEOUT 60)
endfunction()

# kp_bench(<name> [DEPS <targets...>]): a Google Benchmark executable of the folder's .cpp files.
function(kp_bench name)
  cmake_parse_arguments(A "" "" "DEPS;SOURCES" ${ARGN})
  if(NOT A_SOURCES)
    file(GLOB A_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark)
  target_compile_definitions(${name} PRIVATE
      KP_SOURCE_DIR="${PROJECT_SOURCE_DIR}" KP_BINARY_DIR="${PROJECT_BINARY_DIR}"
      KP_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/benchmarks)
endfunction()

# Adds every direct subfolder of <dir> that has a CMakeLists.txt.
function(kp_add_subdirectories dir)
  file(GLOB children LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/${dir}/*)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
