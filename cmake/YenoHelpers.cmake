# The precompiled header sets are built once, by these holders, and every target reuses
# them: a copy per target took 150 MB each and filled the disk. A precompiled header is
# only taken by a compile that defines at least the macros it was made with, so a holder
# carries only what every target reusing it has: Qt Core and our warnings and definitions.
# Each set has a second holder with the string habits, for the folders that keep them.
function(yeno_add_pch_holder name header)
  cmake_parse_arguments(ARG "WIDGETS" "" "LIBS" ${ARGN})
  add_library(${name} OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch_anchor.cpp)
  target_link_libraries(${name} PRIVATE Qt6::Core yeno_warnings ${ARG_LIBS})
  if(ARG_WIDGETS)
    target_include_directories(${name} PRIVATE
      $<TARGET_PROPERTY:Qt6::Gui,INTERFACE_INCLUDE_DIRECTORIES>
      $<TARGET_PROPERTY:Qt6::Widgets,INTERFACE_INCLUDE_DIRECTORIES>)
  endif()
  target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/${header})
endfunction()
yeno_add_pch_holder(yeno_pch_widgets yeno_pch.h WIDGETS)
yeno_add_pch_holder(yeno_pch_core yeno_core_pch.h)
yeno_add_pch_holder(yeno_pch_widgets_habits yeno_pch.h WIDGETS LIBS yeno_string_habits)
yeno_add_pch_holder(yeno_pch_core_habits yeno_core_pch.h LIBS yeno_string_habits)

# yeno_add_library(<name> [NO_WIDGETS] SOURCES ... LIBS ... [PRIVATE_LIBS ...])
#   One static library per layer of a subsystem folder, with the Qt headers precompiled.
#   LIBS are what its headers expose, PRIVATE_LIBS what only its sources use. A NO_WIDGETS
#   library (records and rules) gets the widget-free header set and fails to configure when
#   Qt6::Widgets reaches it, so that including a widget header there cannot compile; it
#   may use Qt6::Gui. Every other library is a window library. Where the folder sets
#   YENO_STRING_HABITS, its own sources keep the string habits; its users need not.
function(yeno_add_library name)
  cmake_parse_arguments(ARG "NO_WIDGETS" "" "SOURCES;LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/..)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} PRIVATE ${ARG_PRIVATE_LIBS} yeno_warnings)
  set(holder_suffix "")
  if(YENO_STRING_HABITS)
    target_link_libraries(${name} PRIVATE yeno_string_habits)
    set(holder_suffix "_habits")
  endif()
  if(ARG_NO_WIDGETS)
    target_precompile_headers(${name} REUSE_FROM yeno_pch_core${holder_suffix})
    set_property(GLOBAL APPEND PROPERTY YENO_RECORD_LIBRARIES ${name})
    # Checked once every folder is read: a library linked here may be defined later, and a
    # later target_link_libraries() counts too. (A deferred call reads its variables when
    # it runs, hence the name is written into it now.)
    cmake_language(EVAL CODE
      "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL yeno_require_no_widgets [[${name}]])")
  else()
    target_precompile_headers(${name} REUSE_FROM yeno_pch_widgets${holder_suffix})
    set_property(GLOBAL APPEND PROPERTY YENO_WINDOW_LIBRARIES ${name})
  endif()
endfunction()

# Fails when Qt6::Widgets is among the libraries <name> links, or among what our own
# libraries among them link, directly or further down.
function(yeno_require_no_widgets name)
  get_target_property(pending ${name} LINK_LIBRARIES)
  set(seen "")
  while(pending)
    list(POP_FRONT pending lib)
    # A static library's private links show up in its interface as $<LINK_ONLY:...>.
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
    if(lib IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${lib})
    if(lib STREQUAL "Qt6::Widgets")
      message(FATAL_ERROR "${name} must not use Qt6::Widgets (it comes in through: ${seen})")
    endif()
    if(TARGET ${lib} AND lib MATCHES "^yeno_")
      get_target_property(linked ${lib} INTERFACE_LINK_LIBRARIES)
      if(linked)
        list(APPEND pending ${linked})
      endif()
    endif()
  endwhile()
endfunction()

# Writes <file>: the sources under src/ of every window library, one a line, for the
# layering guard under tests/. Called once every folder is read.
function(yeno_write_window_sources file)
  get_property(libraries GLOBAL PROPERTY YENO_WINDOW_LIBRARIES)
  set(lines "")
  set(src_dir ${PROJECT_SOURCE_DIR}/src)
  foreach(lib IN LISTS libraries)
    get_target_property(dir ${lib} SOURCE_DIR)
    get_target_property(sources ${lib} SOURCES)
    foreach(source IN LISTS sources)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE path)
      cmake_path(IS_PREFIX src_dir "${path}" NORMALIZE under_src)
      if(under_src AND path MATCHES "\\.(cpp|h)$")
        string(APPEND lines "${lib} ${path}\n")
      endif()
    endforeach()
  endforeach()
  file(CONFIGURE OUTPUT ${file} CONTENT "${lines}" @ONLY)
endfunction()

# yeno_add_test(<name> SOURCES ... LIBS ...)
#   One Qt Test executable, registered with CTest; tests run without a display. Every
#   test runs in a QApplication, as the program does, whatever libraries it tests.
function(yeno_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Widgets Qt6::Test yeno_warnings)
  target_precompile_headers(${name} REUSE_FROM yeno_pch_widgets)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS logic)
endfunction()

# yeno_add_gui_test(<name> SOURCES ... LIBS ...)
#   A test that drives windows and controls. These live in the gui/ folder of their subsystem
#   and carry the label "gui", so `ctest -L logic` runs the logic alone.
function(yeno_add_gui_test name)
  yeno_add_test(${name} ${ARGN})
  set_tests_properties(${name} PROPERTIES LABELS gui)
endfunction()
