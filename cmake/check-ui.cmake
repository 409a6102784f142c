# Fails when a file of the window library (src/ui) reaches the database
# itself: includes core/db/Database.h or names DbConnection, DbRows or
# DbTransaction. Windows read their controls, call the core's stores and
# steps, and show what those return.
#   cmake -DSOURCE_DIR=<repo> -P check-ui.cmake
cmake_minimum_required(VERSION 3.22)
file(GLOB_RECURSE _ui_files ${SOURCE_DIR}/src/ui/*.cpp ${SOURCE_DIR}/src/ui/*.h)
if(NOT _ui_files)
  message(FATAL_ERROR "check-ui: no window sources below SOURCE_DIR \"${SOURCE_DIR}\"")
endif()
set(_faults "")
foreach(_file ${_ui_files})
  file(STRINGS ${_file} _lines REGEX "db/Database\\.h|Db(Connection|Rows|Transaction|ReadTransaction)")
  foreach(_line ${_lines})
    if(_line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*/)?db/Database\\.h[>\"]"
       OR _line MATCHES "(^|[^A-Za-z0-9_])Db(Connection|Rows|Transaction|ReadTransaction)([^A-Za-z0-9_]|$)")
      file(RELATIVE_PATH _rel ${SOURCE_DIR} ${_file})
      string(STRIP "${_line}" _line)
      string(REPLACE ";" "" _line "${_line}")
      list(APPEND _faults "${_rel}: ${_line}")
    endif()
  endforeach()
endforeach()
if(_faults)
  list(JOIN _faults "\n  " _text)
  message(FATAL_ERROR "A window may not reach the database itself (no db/Database.h, DbConnection, DbRows or "
                      "DbTransaction in src/ui); call a store or step of the core instead:\n  ${_text}")
endif()
