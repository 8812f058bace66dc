# The project's compiler warnings, for its own targets only: every target of the project links
# qmw260_warnings, and third-party sources built along (GoogleTest's) keep their own settings.
if(NOT TARGET qmw260_warnings)
  add_library(qmw260_warnings INTERFACE)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(qmw260_warnings INTERFACE -Wall -Wextra -Wpedantic)
  endif()
endif()

# Fails the configure when a target in the directory or below it does not link
# qmw260_warnings, so that no new target goes without them. Directories marked with the
# property QMW260_THIRD_PARTY are left out.
function(qmw260_check_warnings dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(links ${target} LINK_LIBRARIES)
    if(NOT type MATCHES "^(INTERFACE_LIBRARY|UTILITY)$" AND NOT qmw260_warnings IN_LIST links)
      message(FATAL_ERROR "${target} would build without the project's warnings: "
                          "link it with qmw260_warnings")
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    get_property(third_party DIRECTORY ${subdir} PROPERTY QMW260_THIRD_PARTY)
    if(NOT third_party)
      qmw260_check_warnings(${subdir})
    endif()
  endforeach()
endfunction()
