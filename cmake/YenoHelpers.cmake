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
#   One static library per subsystem folder, with the Qt headers precompiled. LIBS are
#   what its headers expose, PRIVATE_LIBS what only its sources use. A NO_WIDGETS
#   library gets the widget-free header set and fails to configure when Qt6::Widgets
#   reaches it, so that including a widget header there cannot compile. Where the folder
#   sets YENO_STRING_HABITS, its own sources keep the string habits; its users need not.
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
    yeno_require_no_widgets(${name} ${ARG_LIBS} ${ARG_PRIVATE_LIBS})
  else()
    target_precompile_headers(${name} REUSE_FROM yeno_pch_widgets${holder_suffix})
  endif()
endfunction()

# Fails when Qt6::Widgets is among the libraries given or what our own libraries among
# them link, directly or further down.
function(yeno_require_no_widgets name)
  set(pending ${ARGN})
  set(seen "")
  while(pending)
    list(POP_FRONT pending lib)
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
