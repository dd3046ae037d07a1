# Helpers shared by every folder of the suite.
#
# Layering. No target sees the repository root. Headers are still written from
# the root ("platform/kernel/files.h"), but each target's include path holds
# only views under build/<preset>/views: its own folder, and the public
# headers of the libraries it links. An include across a layer's boundary
# fails to compile.
#
#   build/<preset>/views/folder/<path>/<path>  -> the source folder <path> (a link)
#   build/<preset>/views/<lib>/<path>/<h>      -> one wrapper per public header of <lib>
#   build/<preset>/views/<lib>_qt/<path>/<h>   -> the same for its Qt headers
#
# A platform library is shared (one state per process for a program and every
# module it loads), compiled with hidden visibility; what its public headers
# declare is exported, since each wrapper includes its header between
# "#pragma GCC visibility push(default)" and "pop".

set(TESSARO_VIEWS ${CMAKE_BINARY_DIR}/views)

# Exports of every executable: the resource table of module 0 (the program),
# pulled out of a static library if it is defined there.
set(TESSARO_RESOURCE_TABLE TessaroResources)

# tessaro_folder_view(OUT [FOLDER path]): the view of a source folder (default:
# the current one), made on first use.
function(tessaro_folder_view out)
  cmake_parse_arguments(ARG "" "FOLDER" "" ${ARGN})
  if(ARG_FOLDER)
    get_filename_component(folder ${ARG_FOLDER} ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
  else()
    set(folder ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${folder})
  string(REPLACE "/" "_" key "${rel}")
  set(root ${TESSARO_VIEWS}/folder/${key})
  if(NOT IS_SYMLINK ${root}/${rel})
    get_filename_component(parent ${root}/${rel} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${folder} ${root}/${rel} SYMBOLIC)
  endif()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# tessaro_sees(TARGET [FOLDER path]): TARGET sees every header of a folder
# (default: its own). For programs, tests and tools inside that folder; for
# white-box tools elsewhere (a fuzz target compiling one source of a library)
# name the folder explicitly.
function(tessaro_sees target)
  tessaro_folder_view(view ${ARGN})
  target_include_directories(${target} PRIVATE ${view})
endfunction()

# Writes the wrappers of HEADERS (names in the current folder) into VIEW.
function(tessaro_header_wrappers view)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(header ${ARGN})
    set(source ${CMAKE_CURRENT_SOURCE_DIR}/${header})
    if(NOT EXISTS ${source})
      message(FATAL_ERROR "public header ${rel}/${header} does not exist")
    endif()
    file(CONFIGURE OUTPUT ${view}/${rel}/${header} @ONLY CONTENT
"// Generated: the public header ${rel}/${header}, its declarations exported.
#pragma once
#pragma GCC visibility push(default)
#include \"${source}\"
#pragma GCC visibility pop
")
  endforeach()
endfunction()

# tessaro_library(NAME [SHARED] SOURCES... [HEADERS h...] [QT_HEADERS h...]
#                 [LIBS libs...] [PRIVATE_LIBS libs...])
#
# SHARED: a platform library, libNAME.so. HEADERS are its public headers (the
# others stay private to the folder); LIBS are what those headers need, and
# every dependant gets them; PRIVATE_LIBS are used inside only (Qt, Regina,
# CUPS). QT_HEADERS are for the other platform libraries built on Qt: they
# link NAME_qt. Two further targets exist:
#   NAME_objects  the compiled objects with every header of the folder, for
#                 white-box tests, fuzz targets and benchmarks (a private copy
#                 of the library: never link it beside NAME in one process)
#   NAME_qt       (with QT_HEADERS) NAME plus its Qt headers and Qt
#
# Without SHARED: a static library of a subsystem; every header of its folder
# is visible to its dependants.
function(tessaro_library name)
  cmake_parse_arguments(ARG "SHARED" "" "SOURCES;HEADERS;QT_HEADERS;LIBS;PRIVATE_LIBS" ${ARGN})
  if(NOT ARG_SHARED)
    add_library(${name} STATIC ${ARG_SOURCES})
    tessaro_folder_view(view)
    target_include_directories(${name} PUBLIC ${view})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
    return()
  endif()

  set(public ${TESSARO_VIEWS}/${name})
  tessaro_header_wrappers(${public} ${ARG_HEADERS})
  tessaro_folder_view(inside)

  set(qt ${TESSARO_VIEWS}/${name}_qt)
  tessaro_header_wrappers(${qt} ${ARG_QT_HEADERS})

  add_library(${name}_objects OBJECT ${ARG_SOURCES})
  set_target_properties(${name}_objects PROPERTIES
    CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  # Wrappers first, so the library's own sources see its exports as such.
  target_include_directories(${name}_objects PUBLIC ${public} ${qt} ${inside})
  target_link_libraries(${name}_objects PUBLIC ${ARG_LIBS} ${ARG_PRIVATE_LIBS})

  add_library(${name} SHARED $<TARGET_OBJECTS:${name}_objects>)
  target_include_directories(${name} INTERFACE ${public})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  set_property(GLOBAL APPEND PROPERTY TESSARO_SHARED_LIBRARIES ${name})

  if(ARG_QT_HEADERS)
    add_library(${name}_qt INTERFACE)
    target_include_directories(${name}_qt INTERFACE ${qt})
    target_link_libraries(${name}_qt INTERFACE ${name} Qt6::Widgets)
  endif()
endfunction()

# tessaro_header_library(NAME HEADERS h... [LIBS libs...]): public headers that
# declare no code (types, constants), shared by libraries that cannot link
# each other.
function(tessaro_header_library name)
  cmake_parse_arguments(ARG "" "" "HEADERS;LIBS" ${ARGN})
  set(public ${TESSARO_VIEWS}/${name})
  tessaro_header_wrappers(${public} ${ARG_HEADERS})
  add_library(${name} INTERFACE)
  target_include_directories(${name} INTERFACE ${public})
  if(ARG_LIBS)
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
  endif()
endfunction()

# tessaro_module(NAME [TEST] SOURCES... [OUTPUT_NAME file] [LIBS libs...])
# A module loaded by name (DosLoadModule): lib<file>.so in bin/. Only what is
# marked __attribute__((visibility("default"))) is exported (its entry points
# and, through TESSARO_RESOURCES, its resource table, which must be defined in
# one of SOURCES); static libraries linked in stay hidden. TEST: a module the
# tests load, not one to install.
function(tessaro_module name)
  cmake_parse_arguments(ARG "TEST" "OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  tessaro_sees(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(ARG_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
  endif()
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL)
  if(NOT ARG_TEST)
    set_property(GLOBAL APPEND PROPERTY TESSARO_MODULES ${name})
  endif()
endfunction()

# Every executable exports the program's resource table (module 0), and takes
# it from a static library when one of them defines it.
function(tessaro_executable_exports target)
  target_link_options(${target} PRIVATE
    -Wl,--export-dynamic-symbol=${TESSARO_RESOURCE_TABLE} -Wl,-u,${TESSARO_RESOURCE_TABLE})
endfunction()

# tessaro_helper(NAME SOURCES... [LIBS libs...]): an executable of our own
# that tests or benchmarks start (not listed by ./run, not installed).
function(tessaro_helper name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  tessaro_sees(${name})
  tessaro_executable_exports(${name})
  if(ARG_LIBS)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  endif()
endfunction()

# tessaro_program(NAME SOURCES... [LIBS libs...])
# A program the ./run script can start by name.
function(tessaro_program name)
  tessaro_helper(${name} ${ARGN})
  set_property(GLOBAL APPEND PROPERTY TESSARO_PROGRAMS ${name})
endfunction()

# tessaro_test(NAME SOURCES... [LIBS libs...] [ENV VAR=VALUE...])
# One GoogleTest executable, its cases registered with CTest. It sees every
# header of its folder; link a platform library's NAME_objects to call its
# internals.
# Every case runs with the Qt offscreen platform and a private runtime directory
# for named objects, so cases may run in parallel.
function(tessaro_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  tessaro_sees(${name})
  tessaro_executable_exports(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  target_compile_definitions(${name} PRIVATE TESSARO_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
                                             TESSARO_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  # Extra variables go through env(1) as the test launcher: a list-valued
  # ENVIRONMENT property does not survive test discovery.
  if(ARG_ENV)
    set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR env ${ARG_ENV})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 300)
endfunction()

# Writes bin/programs.txt, the list ./run shows.
function(tessaro_write_program_list)
  get_property(programs GLOBAL PROPERTY TESSARO_PROGRAMS)
  list(SORT programs)
  list(JOIN programs "\n" text)
  file(WRITE ${CMAKE_BINARY_DIR}/programs.txt "${text}\n")
endfunction()

# tessaro_message_file(TARGET SOURCE src.txt OUTPUT NAME.MSG)
# Compiles a message source with msgc into bin/NAME.MSG, next to the programs,
# as part of the default build. Programs that need the file at run time can
# add_dependencies() on TARGET.
function(tessaro_message_file target)
  cmake_parse_arguments(ARG "" "SOURCE;OUTPUT" "" ${ARGN})
  if(NOT ARG_SOURCE OR NOT ARG_OUTPUT)
    message(FATAL_ERROR "tessaro_message_file(${target}) needs SOURCE and OUTPUT")
  endif()
  get_filename_component(source ${ARG_SOURCE} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  set(output ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${ARG_OUTPUT})
  add_custom_command(OUTPUT ${output}
    COMMAND msgc ${source} ${output}
    DEPENDS msgc ${source}
    COMMENT "Compiling message file ${ARG_OUTPUT}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${output})
endfunction()
