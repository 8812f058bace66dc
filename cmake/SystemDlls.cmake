# qmw260_check_system_dlls_only(<target>...): a test per Windows executable that fails when
# the executable imports a DLL that Windows does not have (CheckSystemDlls.cmake has the
# list), such as those of the compiler's runtime, which static linking keeps out. Does
# nothing when not building for Windows, or where there is no objdump to read the imports.
include_guard(GLOBAL)

function(qmw260_add_system_dlls_test name file)
  add_test(NAME ${name}
           COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DPROGRAM=${file}
                   -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/CheckSystemDlls.cmake)
endfunction()

function(qmw260_check_system_dlls_only)
  if(NOT WIN32 OR NOT CMAKE_OBJDUMP)
    return()
  endif()
  foreach(target IN LISTS ARGN)
    qmw260_add_system_dlls_test(system_dlls_only.${target} $<TARGET_FILE:${target}>)
  endforeach()
endfunction()

# The check itself must see a foreign DLL: the compiler's own C++ runtime DLL imports those
# of libgcc and winpthread.
if(WIN32 AND CMAKE_OBJDUMP AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                  OUTPUT_VARIABLE QMW260_LIBSTDCXX_DLL OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(IS_ABSOLUTE "${QMW260_LIBSTDCXX_DLL}" AND EXISTS "${QMW260_LIBSTDCXX_DLL}")
    qmw260_add_system_dlls_test(system_dlls_only.sees_the_compiler_runtime
                                ${QMW260_LIBSTDCXX_DLL})
    set_tests_properties(system_dlls_only.sees_the_compiler_runtime PROPERTIES
      PASS_REGULAR_EXPRESSION "not the system's: libgcc_s_[a-z0-9]+-1\\.dll libwinpthread-1\\.dll")
  endif()
endif()
