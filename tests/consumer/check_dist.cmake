# The distributed DLL carries no debug information and no symbol table
# (dist/ holds a stripped copy): objdump lists no .debug section and no
# symbol.
#
#   cmake -DOBJDUMP=<i686-w64-mingw32-objdump> -DLIBRARY=<dist/vostrel.dll> -P check_dist.cmake
cmake_minimum_required(VERSION 3.20)

execute_process(COMMAND "${OBJDUMP}" -h -t "${LIBRARY}" RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -h -t ${LIBRARY} failed (${status}):\n${err}")
endif()
if(out MATCHES "\\.debug_[a-z]+")
  message(FATAL_ERROR "${LIBRARY} holds debug information (${CMAKE_MATCH_0}):\n${out}")
endif()
if(NOT out MATCHES "SYMBOL TABLE:\nno symbols")
  message(FATAL_ERROR "${LIBRARY} holds a symbol table:\n${out}")
endif()
message(STATUS "${LIBRARY}: no debug information, no symbols")
