# Checks the tree's layers by its include lines:
#   - core/ includes only core/, platform/platform.h, the public header and
#     the tables of resources/: nothing of builtin/, models/, text/, dialog/
#     or tools/;
#   - the library's code (core, builtin, models, text, dialog) includes no
#     operating system's header: platform/ alone touches one;
#   - nothing of the library includes tools/, and builtin/ includes nothing
#     of models/, text/ or dialog/.
#   cmake -DSOURCE_DIR=<tree> -P check_layers.cmake
set(faults "")
function(check_includes dir allowed_regex forbidden_regex what)
  file(GLOB_RECURSE files ${SOURCE_DIR}/${dir}/*.h ${SOURCE_DIR}/${dir}/*.cpp ${SOURCE_DIR}/${dir}/*.def)
  foreach(file IN LISTS files)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include")
    file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
    foreach(line IN LISTS lines)
      string(REGEX MATCH "[<\"]([^>\"]+)[>\"]" _ "${line}")
      set(target "${CMAKE_MATCH_1}")
      if(NOT allowed_regex STREQUAL "" AND line MATCHES "\"" AND NOT target MATCHES "${allowed_regex}")
        list(APPEND faults "${shown}: includes ${target} (${what})")
      endif()
      if(target MATCHES "${forbidden_regex}")
        list(APPEND faults "${shown}: includes ${target} (${what})")
      endif()
    endforeach()
  endforeach()
  set(faults "${faults}" PARENT_SCOPE)
endfunction()

set(os_headers "^(windows\\.h|winbase\\.h|unistd\\.h|dlfcn\\.h|pthread\\.h|fcntl\\.h|io\\.h|sys/.*)$")
check_includes(core "^(core/|platform/platform\\.h$|vostrel\\.h$|resources/)" "${os_headers}"
               "the core includes only core, the platform's interface and the tables")
foreach(dir builtin models text dialog)
  check_includes(${dir} "" "${os_headers}|^tools/" "only platform/ touches the operating system")
endforeach()
check_includes(builtin "" "^(models|text|dialog)/" "the built-in steps stand below the other layers")

if(faults)
  list(JOIN faults "\n  " shown)
  message(FATAL_ERROR "the layers are crossed:\n  ${shown}")
endif()
message(STATUS "the layers point down")
