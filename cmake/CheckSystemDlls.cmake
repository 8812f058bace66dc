# Fails unless the Windows program or DLL PROGRAM imports DLLs of the system only, read from
# its import table with OBJDUMP (binutils' objdump for the target):
#   cmake -DOBJDUMP=x86_64-w64-mingw32-objdump -DPROGRAM=prog.exe -P CheckSystemDlls.cmake
# A program that needs a DLL of the compiler (libstdc++, libgcc, winpthread) or of another
# runtime does not start on a Windows that lacks it.
cmake_minimum_required(VERSION 3.22)

# Windows' own DLLs that a desktop program may use, and the API sets that stand for them.
set(SYSTEM_DLLS
    advapi32 bcrypt comctl32 comdlg32 dwmapi gdi32 imm32 kernel32 msvcrt ntdll ole32 oleaut32
    shcore shell32 shlwapi ucrtbase user32 uxtheme version winmm ws2_32)
set(API_SET_PATTERN "^api-ms-win-[a-z0-9-]+\\.dll$")

execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM}
                OUTPUT_VARIABLE dump ERROR_VARIABLE dump_errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} could not read ${PROGRAM}: ${dump_errors}")
endif()

string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${dump}")
set(imported "")
set(foreign "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^DLL Name: " "" dll "${line}")
  string(STRIP "${dll}" dll)
  list(APPEND imported "${dll}")
  string(TOLOWER "${dll}" lowered)
  string(REGEX REPLACE "\\.dll$" "" base "${lowered}")
  if(NOT base IN_LIST SYSTEM_DLLS AND NOT lowered MATCHES "${API_SET_PATTERN}")
    list(APPEND foreign "${dll}")
  endif()
endforeach()

# Every Windows program imports at least KERNEL32; an empty list means the table was not read.
if(NOT imported)
  message(FATAL_ERROR "found no imported DLLs in ${PROGRAM}")
endif()
list(JOIN imported " " imported_text)
list(JOIN foreign " " foreign_text)
if(foreign)
  message(NOTICE "${PROGRAM} imports DLLs that are not the system's: ${foreign_text}")
  message(FATAL_ERROR "the program would need DLLs that Windows does not have")
endif()
message(STATUS "${PROGRAM} imports system DLLs only: ${imported_text}")
