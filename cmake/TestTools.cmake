# What the tests and the benchmarks need: GoogleTest and Google Benchmark. Each part's option
# is AUTO (the default: the part is built when what it needs is found, and skipped otherwise,
# with one note at the end of this file), ON (the part is asked for: a lack fails the
# configure, as scripts/test wants) or OFF. From here on both options are ON or OFF.
set(QMW260_BUILD_TESTS AUTO CACHE STRING
    "Build the tests: AUTO (when GoogleTest is found), ON (GoogleTest required) or OFF")
set_property(CACHE QMW260_BUILD_TESTS PROPERTY STRINGS AUTO ON OFF)
set(QMW260_BUILD_BENCHMARKS AUTO CACHE STRING
    "Build the benchmarks: AUTO (when Google Benchmark is found), ON (it is required) or OFF")
set_property(CACHE QMW260_BUILD_BENCHMARKS PROPERTY STRINGS AUTO ON OFF)
# Debian's googletest package ships the sources.
set(QMW260_GTEST_SOURCE_DIR /usr/src/googletest
    CACHE PATH "GoogleTest's sources, built along when no installed GoogleTest is found")

# Sets QMW260_GTEST_FOUND: GoogleTest is installed, or its sources are there to build along.
function(qmw260_find_gtest)
  find_package(GTest QUIET)
  set(QMW260_GTEST_FOUND ${GTest_FOUND} PARENT_SCOPE)
  if(GTest_FOUND OR NOT EXISTS ${QMW260_GTEST_SOURCE_DIR}/CMakeLists.txt)
    return()
  endif()
  add_subdirectory(${QMW260_GTEST_SOURCE_DIR} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set_property(DIRECTORY ${QMW260_GTEST_SOURCE_DIR} PROPERTY QMW260_THIRD_PARTY TRUE)
  if(NOT TARGET GTest::gtest_main)  # newer GoogleTest makes the alias itself
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
  set(QMW260_GTEST_FOUND TRUE PARENT_SCOPE)
endfunction()

# Settles a part's option once it is known whether what the part needs was found: ON when
# found; otherwise OFF, with the part and the lack noted in QMW260_SKIPPED when the option
# was AUTO, and a failed configure when the part was asked for.
function(qmw260_settle_option option found part lack package)
  string(TOUPPER "${${option}}" asked)
  if(found)
    set(${option} ON PARENT_SCOPE)
    return()
  elseif(NOT asked STREQUAL "AUTO")
    message(FATAL_ERROR "${option} is ${${option}}, but ${lack}. Install it (Debian: "
                        "${package}), or set ${option} to AUTO (build when found) or OFF.")
  endif()
  set(${option} OFF PARENT_SCOPE)
  set(QMW260_SKIPPED ${QMW260_SKIPPED} "${part}, since ${lack} (Debian: ${package})" PARENT_SCOPE)
endfunction()

set(QMW260_SKIPPED "")
if(QMW260_BUILD_TESTS)
  qmw260_find_gtest()
  qmw260_settle_option(QMW260_BUILD_TESTS "${QMW260_GTEST_FOUND}" "the tests"
    "GoogleTest is neither installed nor in QMW260_GTEST_SOURCE_DIR=${QMW260_GTEST_SOURCE_DIR}"
    googletest)
endif()
if(QMW260_BUILD_BENCHMARKS AND NOT QMW260_CORE_ONLY)
  if(QMW260_BACKEND MATCHES "^(win32|web)$")
    # The Windows and the browser builds' benchmarks are probes of their own.
    set(benchmark_FOUND TRUE)
  else()
    find_package(benchmark QUIET)
  endif()
  qmw260_settle_option(QMW260_BUILD_BENCHMARKS "${benchmark_FOUND}" "the benchmarks"
    "Google Benchmark is not installed" libbenchmark-dev)
endif()
if(QMW260_SKIPPED)
  list(JOIN QMW260_SKIPPED "; and " skipped)
  message(STATUS "QMW260: leaving out ${skipped}. They are built once found; "
                 "QMW260_BUILD_TESTS or QMW260_BUILD_BENCHMARKS=ON requires them, "
                 "OFF leaves them out without this note.")
endif()
