cmake_minimum_required(VERSION 3.25)

# The layering guard: windows run no SQL. Fails when a source of a window library (a yeno_*
# library under src/ without NO_WIDGETS) holds QSqlQuery or statement text; their statements
# belong in the record libraries of their subsystem.
#   cmake -DWINDOW_SOURCES=<file> -DSOURCE_DIR=<repository> -P layering.cmake
# WINDOW_SOURCES is written at configure time from the libraries' SOURCES, one
# "<library> <path>" a line.

# Window files that still hold SQL while their statements move into record modules. The
# list only shrinks: a file listed here that holds no SQL any more fails the guard too,
# so that it leaves the list with its last statement.
set(still_allowed
)

if(NOT EXISTS "${WINDOW_SOURCES}")
  message(FATAL_ERROR "No list of window sources at ${WINDOW_SOURCES}: configure the build first")
endif()
file(STRINGS "${WINDOW_SOURCES}" entries)
if(NOT entries)
  message(FATAL_ERROR "The list of window sources ${WINDOW_SOURCES} is empty")
endif()

set(findings "")
set(window_files "")
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "^([^ ]+) (.*)$" "\\1" library "${entry}")
  string(REGEX REPLACE "^([^ ]+) (.*)$" "\\2" path "${entry}")
  file(RELATIVE_PATH file "${SOURCE_DIR}" "${path}")
  list(APPEND window_files ${file})
  file(READ "${path}" text)
  # Each statement pattern stays within one C++ statement ([^;]), so that a SELECT and a
  # FROM far apart in unrelated code do not count.
  set(what "")
  if(text MATCHES "QSqlQuery")
    list(APPEND what "QSqlQuery")
  endif()
  if(text MATCHES "SELECT [^;]*FROM ")
    list(APPEND what "SELECT ... FROM")
  endif()
  if(text MATCHES "INSERT INTO ")
    list(APPEND what "INSERT INTO")
  endif()
  if(text MATCHES "UPDATE [^;]*SET ")
    list(APPEND what "UPDATE ... SET")
  endif()
  if(text MATCHES "DELETE FROM ")
    list(APPEND what "DELETE FROM")
  endif()
  if(text MATCHES "\"BEGIN")
    list(APPEND what "BEGIN")
  endif()
  list(JOIN what ", " what)
  if(file IN_LIST still_allowed)
    if(NOT what)
      string(APPEND findings "  ${file}: holds no SQL any more; take it off the list in tests/layering.cmake\n")
    endif()
  elseif(what)
    string(APPEND findings "  ${file} (${library}): ${what}\n")
  endif()
endforeach()
foreach(file IN LISTS still_allowed)
  if(NOT file IN_LIST window_files)
    string(APPEND findings "  ${file}: listed in tests/layering.cmake but no window library's source\n")
  endif()
endforeach()

if(findings)
  message(FATAL_ERROR "Window libraries run no SQL; move the statements into a record library:\n${findings}")
endif()
list(LENGTH window_files count)
message(STATUS "${count} window sources hold no SQL")
