# The README's first conversion, as a reader runs it: its first two
# ```console blocks (the tool's command line; building and running the C
# example of its first ```c block), each command run with sh in a scratch
# directory laid out like the source tree (include/, config/, build/native
# standing for the build tree under test, first.c holding the C block), and
# their standard output compared with the lines the block shows after them.
#
#   cmake -DSOURCE_DIR=<source tree> -DBUILD_DIR=<build> -DWORK_DIR=<scratch>
#         -P readme_first.cmake
cmake_minimum_required(VERSION 3.20)

file(READ "${SOURCE_DIR}/README.md" readme)

# fenced_block(LANGUAGE INDEX OUT): the text of the INDEX-th (from 0) block
# fenced as ```LANGUAGE.
function(fenced_block language index out)
  set(rest "${readme}")
  foreach(i RANGE ${index})
    string(FIND "${rest}" "\n```${language}\n" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "README.md has no ```${language} block number ${index}")
    endif()
    string(LENGTH "\n```${language}\n" skip)
    math(EXPR at "${at} + ${skip}")
    string(SUBSTRING "${rest}" ${at} -1 rest)
  endforeach()
  string(FIND "${rest}" "\n```\n" end)
  if(end EQUAL -1)
    message(FATAL_ERROR "README.md: ```${language} block number ${index} is not closed")
  endif()
  math(EXPR end "${end} + 1")
  string(SUBSTRING "${rest}" 0 ${end} block)
  set(${out} "${block}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/build")
file(CREATE_LINK "${SOURCE_DIR}/include" "${WORK_DIR}/include" SYMBOLIC)
file(CREATE_LINK "${SOURCE_DIR}/config" "${WORK_DIR}/config" SYMBOLIC)
file(CREATE_LINK "${BUILD_DIR}" "${WORK_DIR}/build/native" SYMBOLIC)
fenced_block(c 0 source)
file(WRITE "${WORK_DIR}/first.c" "${source}")

foreach(index 0 1)
  fenced_block(console ${index} block)
  string(REGEX MATCHALL "[^\n]*\n" lines "${block}")
  set(expected "")
  set(output "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^\\$ (.*)\n$")
      set(command "${CMAKE_MATCH_1}")
      execute_process(COMMAND sh -c "${command}" WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE status
                      OUTPUT_VARIABLE out ERROR_VARIABLE err)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR "README.md: `${command}` failed (${status}):\n${out}${err}")
      endif()
      string(APPEND output "${out}")
    else()
      string(APPEND expected "${line}")
    endif()
  endforeach()
  if(NOT output STREQUAL expected)
    message(FATAL_ERROR "README.md's console block ${index} shows\n${expected}but its commands print\n${output}")
  endif()
  message(STATUS "README.md's console block ${index}: ${output}")
endforeach()
