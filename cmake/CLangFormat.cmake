# Targets `format` (rewrites the C++ sources in the project's style) and `check-format`
# (fails, listing the files, when a source differs from that style). CI runs the check.
find_program(CLANG_FORMAT_PROGRAM NAMES clang-format clang-format-14)
if(NOT CLANG_FORMAT_PROGRAM)
  message(STATUS "clang-format not found: the format targets are not available")
  return()
endif()

set(_yeno_format_dirs src tests bench tools formlock)
set(_yeno_format_globs)
foreach(dir IN LISTS _yeno_format_dirs)
  list(APPEND _yeno_format_globs ${PROJECT_SOURCE_DIR}/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/${dir}/*.h)
endforeach()
file(GLOB_RECURSE YENO_FORMAT_SOURCES CONFIGURE_DEPENDS ${_yeno_format_globs})

add_custom_target(format
  COMMAND ${CLANG_FORMAT_PROGRAM} -i --style=file ${YENO_FORMAT_SOURCES}
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  COMMENT "Formatting the C++ sources"
  VERBATIM)

add_custom_target(check-format
  COMMAND ${CLANG_FORMAT_PROGRAM} --dry-run --Werror --style=file ${YENO_FORMAT_SOURCES}
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  COMMENT "Checking the C++ sources against the project's style"
  VERBATIM)
