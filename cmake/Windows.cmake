# On Windows QMW260 is a GUI program (the executable's WIN32: no console) that carries its
# icon and its application manifest as resources, and so do the programs that must show its
# window as it shows it (test and benchmark probes): each is given them by
# qmw260_add_windows_resources. The resources are checked by a small program built with them,
# also in a core-only cross build, where there is no QMW260.
if(NOT WIN32)
  return()
endif()

enable_language(RC)
set(QMW260_WINDOWS_DIR ${PROJECT_SOURCE_DIR}/packaging/windows)

# The version resource and the manifest carry the one version, as Windows wants it: four
# numbers.
set(QMW260_VERSION_QUAD ${PROJECT_VERSION})
foreach(part PATCH TWEAK)
  if(PROJECT_VERSION_${part} STREQUAL "")
    string(APPEND QMW260_VERSION_QUAD ".0")
  endif()
endforeach()
string(REPLACE "." "," QMW260_VERSION_COMMAS ${QMW260_VERSION_QUAD})
# The name of the mutex that the program holds while it runs (the win32 backend), for the
# installer and the uninstaller to find it; in the session's own namespace (Local\). As a C
# string in qmw260_version.h, its backslash doubled.
set(QMW260_RUNNING_MUTEX "Local\\com.example.QMW260.running")
string(REPLACE "\\" "\\\\" QMW260_RUNNING_MUTEX_C "${QMW260_RUNNING_MUTEX}")
set(QMW260_RESOURCE_BUILD_DIR ${PROJECT_BINARY_DIR}/packaging/windows)
configure_file(${QMW260_WINDOWS_DIR}/QMW260.manifest.in
               ${QMW260_RESOURCE_BUILD_DIR}/QMW260.manifest @ONLY)
configure_file(${QMW260_WINDOWS_DIR}/qmw260_version.h.in
               ${QMW260_RESOURCE_BUILD_DIR}/qmw260_version.h @ONLY)

# Compiles the program's resources (its icon, manifest and version) into the target. The
# resource script finds the files it names on its include path and depends on them, which the
# build does not see by itself; both are told in the target's own directory, so that a target
# anywhere may carry them.
function(qmw260_add_windows_resources target)
  set(script ${QMW260_WINDOWS_DIR}/QMW260.rc)
  set(named ${QMW260_RESOURCE_BUILD_DIR}/QMW260.manifest
            ${QMW260_RESOURCE_BUILD_DIR}/qmw260_version.h
            ${PROJECT_SOURCE_DIR}/packaging/icons/com.example.QMW260.ico)
  target_sources(${target} PRIVATE ${script})
  set_source_files_properties(${script} TARGET_DIRECTORY ${target} PROPERTIES
    INCLUDE_DIRECTORIES "${QMW260_RESOURCE_BUILD_DIR};${PROJECT_SOURCE_DIR}/packaging/icons"
    OBJECT_DEPENDS "${named}")
  if(MSVC)
    # The manifest comes with the resources; a second one from the linker would clash with it.
    target_link_options(${target} PRIVATE /MANIFEST:NO)
  endif()
endfunction()

if(QMW260_BUILD_TESTS)
  add_executable(resource_check ${QMW260_WINDOWS_DIR}/resource_check.cpp)
  qmw260_add_windows_resources(resource_check)
  target_include_directories(resource_check PRIVATE ${QMW260_RESOURCE_BUILD_DIR})
  target_link_libraries(resource_check PRIVATE version qmw260_warnings)
  add_test(NAME windows_resources COMMAND resource_check)
  include(${CMAKE_CURRENT_LIST_DIR}/SystemDlls.cmake)
  qmw260_check_system_dlls_only(resource_check)
  # The script through which the tests run under Wine, checked with a pretend Wine.
  if(CMAKE_CROSSCOMPILING_EMULATOR MATCHES "/wine-run(;|$)")
    list(GET CMAKE_CROSSCOMPILING_EMULATOR 0 QMW260_EMULATOR)
    add_test(NAME wine_run
             COMMAND bash ${PROJECT_SOURCE_DIR}/tests/wine/test_wine_run.sh ${QMW260_EMULATOR})
  endif()
endif()
