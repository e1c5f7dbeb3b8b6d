# The .cc files of `folder` that a build for this system compiles. What
# differs between systems comes in pairs of one name: the POSIX form in the
# folder itself, the Windows form in its windows/ folder, which takes the
# other's place in a Windows build. Files named posix_*.cc exist only for
# POSIX systems; the other files of windows/ only for Windows.
function(zavrin_platform_sources out folder)
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cc)
  if(WIN32)
    file(GLOB windows_sources CONFIGURE_DEPENDS ${folder}/windows/*.cc)
    list(FILTER sources EXCLUDE REGEX "/posix_[^/]*\\.cc$")
    foreach(windows_source ${windows_sources})
      get_filename_component(name ${windows_source} NAME)
      list(REMOVE_ITEM sources ${folder}/${name})
    endforeach()
    list(APPEND sources ${windows_sources})
  endif()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# The named .cc files of the current folder, each in its form for this
# system (a file of the same name in windows/ on Windows).
function(zavrin_platform_files out)
  set(files)
  foreach(name ${ARGN})
    if(WIN32 AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/windows/${name})
      list(APPEND files ${CMAKE_CURRENT_SOURCE_DIR}/windows/${name})
    else()
      list(APPEND files ${CMAKE_CURRENT_SOURCE_DIR}/${name})
    endif()
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# One static library per layer folder, built from every .cc file in it for
# this system (main.cc, where there is one, belongs to the layer's
# executable instead).
function(zavrin_layer name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  zavrin_platform_sources(sources ${CMAKE_CURRENT_SOURCE_DIR})
  list(FILTER sources EXCLUDE REGEX "/main\\.cc$")
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  # Names local to a file (anonymous namespaces) must then differ across
  # the files of a layer.
  if(ZAVRIN_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  zavrin_precompile_layer(${name})
endfunction()

# A layer library's files share one precompiled header of standard headers
# (cmake/layer_precompiled.h), which carries the ban on narrow paths itself:
# a precompiled header is only used when it comes first, before the -include
# that every other file gets.
function(zavrin_precompile_layer target)
  get_target_property(options ${target} COMPILE_OPTIONS)
  if(options)
    list(REMOVE_ITEM options "${ZAVRIN_NO_NARROW_PATHS_OPTION}")
    set_property(TARGET ${target} PROPERTY COMPILE_OPTIONS "${options}")
  endif()
  target_precompile_headers(${target} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/layer_precompiled.h")
  # g++ 12 reports -Warray-bounds, -Wstringop-overflow and
  # -Wstringop-overread inside libstdc++'s string and string_view functions
  # (concatenation, find) once those headers come from a precompiled header,
  # where it no longer takes them for system headers: the false positive of
  # that release that -Wno-restrict answers at the top. The sanitizer build
  # checks bounds.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
  endif()
endfunction()

# One test executable per *_test.cc file of a tests/ folder, so a newcomer
# can build and run the tests of a single unit.
# POSIX_ONLY names tests and support files that exist only on POSIX
# systems.
# PROGRAMS names executables the tests start as child processes: each is
# built before the tests and its path reaches them as the definition
# <NAME>_EXECUTABLE (zavrin -> ZAVRIN_EXECUTABLE).
function(zavrin_tests layer)
  cmake_parse_arguments(ARG "" "" "DEPS;PROGRAMS;POSIX_ONLY" ${ARGN})
  zavrin_platform_sources(sources ${CMAKE_CURRENT_SOURCE_DIR})
  set(tests ${sources})
  list(FILTER tests INCLUDE REGEX "_test\\.cc$")
  set(support ${sources})
  list(FILTER support EXCLUDE REGEX "_test\\.cc$")
  set(posix_only)
  foreach(name ${ARG_POSIX_ONLY})
    list(APPEND posix_only ${CMAKE_CURRENT_SOURCE_DIR}/${name})
  endforeach()
  if(WIN32)
    list(REMOVE_ITEM tests ${posix_only})
    list(REMOVE_ITEM support ${posix_only})
  endif()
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
    # Labels: the layer; "posix" for a program that exists only on POSIX
    # systems, "windows" for one that exists only on Windows.
    set(labels ${layer})
    if(test_source IN_LIST posix_only)
      list(APPEND labels posix)
    elseif(test_source MATCHES "/windows/[^/]*$")
      list(APPEND labels windows)
    endif()
    # Test names without the printed parameter values: for a table of cases
    # GoogleTest prints the raw bytes of each case, pointers included, so the
    # names would change with every start. Cases are named instead.
    # Under wine a window test now and then stops until every other test
    # of the run has ended (one of them took 277 s instead of 7 s with two
    # cores): past a minute and a half it is stopped, and ./test gives such
    # a test its second start.
    set(timeout)
    if(WIN32 AND CMAKE_CROSSCOMPILING AND layer STREQUAL "ui")
      set(timeout TIMEOUT 90)
    endif()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES LABELS "${labels}" ${timeout})
  endforeach()
endfunction()

# Paths of the build machine as the programs built here name them. A
# Windows build tried out under wine sees the build machine's "/" as drive
# Z:, so its absolute paths get that drive in front; every other build
# takes them as they are.
if(WIN32 AND CMAKE_CROSSCOMPILING AND CMAKE_HOST_UNIX)
  set(ZAVRIN_NATIVE_ROOT "Z:")
else()
  set(ZAVRIN_NATIVE_ROOT "")
endif()
function(zavrin_native_path out path)
  if(path MATCHES "^/")
    set(path "${ZAVRIN_NATIVE_ROOT}${path}")
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# What every test program and its folder's helpers compile and link with.
# The test code itself is compiled with -Og: it is mostly GoogleTest's
# macros, which take the optimiser long and gain nothing from it; the code
# under test keeps the build's own optimisation in its libraries.
function(zavrin_test_settings target deps programs)
  target_link_libraries(${target} PRIVATE ${deps} GTest::gtest GTest::gtest_main Threads::Threads)
  zavrin_native_path(source_dir "${PROJECT_SOURCE_DIR}")
  zavrin_native_path(binary_dir "${PROJECT_BINARY_DIR}")
  target_compile_definitions(${target} PRIVATE
    ZAVRIN_SOURCE_DIR="${source_dir}"
    ZAVRIN_BINARY_DIR="${binary_dir}")
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    # -g1 where the build has debug information: line tables for stack
    # traces and sanitizer reports at a third less compile time than -g.
    target_compile_options(${target} PRIVATE -Og $<$<CONFIG:RelWithDebInfo,Debug>:-g1>)
  endif()
  if(NOT target STREQUAL zavrin_test_precompiled)
    target_precompile_headers(${target} REUSE_FROM zavrin_test_precompiled)
  endif()
  foreach(program ${programs})
    string(MAKE_C_IDENTIFIER ${program} program_id)
    string(TOUPPER ${program_id} program_id)
    add_dependencies(${target} ${program})
    target_compile_definitions(${target} PRIVATE
      ${program_id}_EXECUTABLE="${ZAVRIN_NATIVE_ROOT}$<TARGET_FILE:${program}>")
  endforeach()
endfunction()
