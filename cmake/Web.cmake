# Building for the browser with Emscripten (emcmake cmake): every program is a JavaScript file
# with its WebAssembly module beside it; the tests of the core run under Node.

# The program throws and catches C++ exceptions (the error box rule), which Emscripten leaves
# out unless asked; memory grows as a large drawing area needs it.
add_compile_options(-fexceptions)
add_link_options(-fexceptions -sALLOW_MEMORY_GROWTH=1)

# Debian's Emscripten runs its JavaScript tools (the optimiser that every link calls) with
# Node, and they find their modules (acorn) only in Debian's Node module directory.
set(QMW260_NODE_MODULES /usr/share/nodejs CACHE PATH
    "Where Emscripten's JavaScript tools find their Node modules")
if(IS_DIRECTORY "${QMW260_NODE_MODULES}" AND NOT CMAKE_CXX_LINKER_LAUNCHER)
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env "NODE_PATH=${QMW260_NODE_MODULES}")
endif()

# The tests run under Node. Node 18 and later have a fetch of their own, which this
# Emscripten's start-up code (3.1.6) then uses to load the .wasm, handing it a file name that is
# no URL; without it, the start-up code reads the file.
find_program(QMW260_NODE NAMES node nodejs)
if(QMW260_NODE)
  execute_process(COMMAND ${QMW260_NODE} --no-experimental-fetch -e ""
                  RESULT_VARIABLE no_fetch_flag OUTPUT_QUIET ERROR_QUIET)
  if(no_fetch_flag EQUAL 0)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QMW260_NODE} --no-experimental-fetch)
  else()
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QMW260_NODE})
  endif()
endif()
