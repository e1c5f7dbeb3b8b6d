# One static library per layer folder, built from every .cc file in it
# (main.cc, where there is one, belongs to the layer's executable instead).
function(zavrin_layer name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  list(FILTER sources EXCLUDE REGEX "/main\\.cc$")
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# One test executable per *_test.cc file of a tests/ folder, so a newcomer
# can build and run the tests of a single unit.
# PROGRAMS names executables the tests start as child processes: each is
# built before the tests and its path reaches them as the definition
# <NAME>_EXECUTABLE (zavrin -> ZAVRIN_EXECUTABLE).
function(zavrin_tests layer)
  cmake_parse_arguments(ARG "" "" "DEPS;PROGRAMS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cc)
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  list(FILTER support EXCLUDE REGEX "_test\\.cc$")
  # The folder's helpers (fixtures shared by its tests) are compiled once,
  # not once per test program.
  set(support_library)
  if(support)
    set(support_library ${layer}_test_helpers)
    add_library(${support_library} STATIC ${support})
    zavrin_test_settings(${support_library} "${ARG_DEPS}" "${ARG_PROGRAMS}")
  endif()
  foreach(test_source ${tests})
    get_filename_component(test_name ${test_source} NAME_WE)
    set(target ${layer}_${test_name})
    add_executable(${target} ${test_source})
    target_link_libraries(${target} PRIVATE ${support_library})
    zavrin_test_settings(${target} "${ARG_DEPS}" "${ARG_PROGRAMS}")
    # Test names without the printed parameter values: for a table of cases
    # GoogleTest prints the raw bytes of each case, pointers included, so the
    # names would change with every start. Cases are named instead.
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES LABELS ${layer})
  endforeach()
endfunction()

# What every test program and its folder's helpers compile and link with.
# The test code itself is compiled with -Og: it is mostly GoogleTest's
# macros, which take the optimiser long and gain nothing from it; the code
# under test keeps the build's own optimisation in its libraries.
function(zavrin_test_settings target deps programs)
  target_link_libraries(${target} PRIVATE ${deps} GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(${target} PRIVATE
    ZAVRIN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ZAVRIN_BINARY_DIR="${PROJECT_BINARY_DIR}")
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -Og)
  endif()
  foreach(program ${programs})
    string(MAKE_C_IDENTIFIER ${program} program_id)
    string(TOUPPER ${program_id} program_id)
    add_dependencies(${target} ${program})
    target_compile_definitions(${target} PRIVATE ${program_id}_EXECUTABLE="$<TARGET_FILE:${program}>")
  endforeach()
endfunction()
