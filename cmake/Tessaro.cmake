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

# Installed layout (cmake --install BUILD --prefix PREFIX):
#   PREFIX/bin                          programs (tessaro_program)
#   PREFIX/lib/tessaro                  shared libraries and loadable modules
#   PREFIX/share/tessaro                message files and help files
#   PREFIX/share/man/man1, man5         manual pages (tessaro_manual)
#   PREFIX/share/applications           desktop entries (tessaro_desktop_entry)
#   PREFIX/share/icons/hicolor/...      their icons
set(TESSARO_INSTALL_BINDIR bin)
set(TESSARO_INSTALL_LIBDIR lib/tessaro)
set(TESSARO_INSTALL_DATADIR share/tessaro)
set(TESSARO_INSTALL_MANDIR share/man)

find_program(TESSARO_MAN man)
find_program(TESSARO_GZIP gzip REQUIRED)
find_program(TESSARO_DESKTOP_FILE_VALIDATE desktop-file-validate)

# The thread-sanitizer build (preset tsan) registers only the tests marked
# THREADS and builds them through the target threaded_tests.
option(TESSARO_THREADED_ONLY "Register only the tests of code shared between threads" OFF)
add_custom_target(threaded_tests)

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
# is visible to its dependants. Shared libraries (and modules) are installed
# by tessaro_install_libraries().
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
  if(ARG_TEST)
    set_target_properties(${name} PROPERTIES TESSARO_TEST_MODULE ON)
  else()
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

# tessaro_program(NAME SOURCES... [LIBS libs...] [MANUAL pages...])
# A program the ./run script can start by name, installed into PREFIX/bin.
# Every program answers --help and --version (tessaro::kernel::answerStandardOptions);
# CTest checks both, and scripts/install-check runs them from an installed prefix.
# MANUAL names its manual pages (tessaro_manual).
function(tessaro_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;MANUAL" ${ARGN})
  tessaro_helper(${name} SOURCES ${ARG_SOURCES} LIBS ${ARG_LIBS})
  set_property(GLOBAL APPEND PROPERTY TESSARO_PROGRAMS ${name})
  install(TARGETS ${name} RUNTIME DESTINATION ${TESSARO_INSTALL_BINDIR})
  if(ARG_MANUAL)
    tessaro_manual(${ARG_MANUAL})
  endif()
  if(TESSARO_THREADED_ONLY)
    return()
  endif()
  add_test(NAME ${name}.options
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-options $<TARGET_FILE:${name}> ${name})
  set_tests_properties(${name}.options PROPERTIES TIMEOUT 20)
endfunction()

# tessaro_manual(PAGES...)
# Manual pages written in roff (man(7) macros), named NAME.SECTION. Installed
# compressed into PREFIX/share/man/manSECTION; CTest renders each with man and
# fails on any warning.
function(tessaro_manual)
  foreach(page ${ARGN})
    get_filename_component(source ${page} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    get_filename_component(file ${source} NAME)
    if(NOT file MATCHES "\\.([1-8])$")
      message(FATAL_ERROR "manual page ${page}: the name must end in its section, e.g. .1")
    endif()
    set(section ${CMAKE_MATCH_1})
    set(packed ${CMAKE_BINARY_DIR}/man/${file}.gz)
    add_custom_command(OUTPUT ${packed}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND sh -c "\"$0\" -9 -n -c \"$1\" > \"$2\"" ${TESSARO_GZIP} ${source} ${packed}
      DEPENDS ${source}
      COMMENT "Compressing manual page ${file}"
      VERBATIM)
    add_custom_target(man_${file} ALL DEPENDS ${packed})
    install(FILES ${packed} DESTINATION ${TESSARO_INSTALL_MANDIR}/man${section})
    if(TESSARO_MAN AND NOT TESSARO_THREADED_ONLY)
      add_test(NAME man.${file} COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-manual ${source})
    endif()
  endforeach()
endfunction()

# tessaro_desktop_entry(PROGRAM NAME title COMMENT text ICON file.svg
#                       CATEGORIES Main Additional... [ARGUMENTS "%f"])
# A desktop entry PROGRAM.desktop that starts PROGRAM [ARGUMENTS], with its
# scalable icon; installed into PREFIX/share/applications and
# PREFIX/share/icons/hicolor/scalable/apps/PROGRAM.svg; CTest validates it.
function(tessaro_desktop_entry program)
  cmake_parse_arguments(ARG "" "NAME;COMMENT;ICON;ARGUMENTS" "CATEGORIES" ${ARGN})
  foreach(field NAME COMMENT ICON CATEGORIES)
    if(NOT ARG_${field})
      message(FATAL_ERROR "tessaro_desktop_entry(${program}) needs ${field}")
    endif()
  endforeach()
  list(JOIN ARG_CATEGORIES ";" categories)
  set(exec ${program})
  if(ARG_ARGUMENTS)
    string(APPEND exec " ${ARG_ARGUMENTS}")
  endif()
  set(entry ${CMAKE_BINARY_DIR}/applications/${program}.desktop)
  file(WRITE ${entry}
    "[Desktop Entry]\n"
    "Type=Application\n"
    "Name=${ARG_NAME}\n"
    "Comment=${ARG_COMMENT}\n"
    "Exec=${exec}\n"
    "TryExec=${program}\n"
    "Icon=${program}\n"
    "Terminal=false\n"
    "Categories=${categories};\n")
  get_filename_component(icon ${ARG_ICON} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  install(FILES ${entry} DESTINATION share/applications)
  install(FILES ${icon} DESTINATION share/icons/hicolor/scalable/apps RENAME ${program}.svg)
  set_property(GLOBAL APPEND PROPERTY TESSARO_WINDOW_PROGRAMS ${program})
  if(TESSARO_DESKTOP_FILE_VALIDATE AND NOT TESSARO_THREADED_ONLY)
    add_test(NAME desktop.${program} COMMAND ${TESSARO_DESKTOP_FILE_VALIDATE} ${entry})
    set_tests_properties(desktop.${program} PROPERTIES FAIL_REGULAR_EXPRESSION "error|warning")
  endif()
endfunction()

# tessaro_help_file(FILE) puts a help file beside the programs and installs it
# into PREFIX/share/tessaro, where the help manager also looks.
function(tessaro_help_file file)
  get_filename_component(name ${file} NAME)
  configure_file(${file} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${name} COPYONLY)
  install(FILES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${name} DESTINATION ${TESSARO_INSTALL_DATADIR})
endfunction()


# tessaro_test(NAME [THREADS] SOURCES... [LIBS libs...] [ENV VAR=VALUE...])
# One GoogleTest executable, its cases registered with CTest one by one, and
# the whole executable once more as NAME.whole (label "whole"), so cases that
# pass alone but not after each other show. Every case runs with the Qt
# offscreen platform and a private runtime directory for named objects, so
# cases may run in parallel. A case that runs a minute (the slowest take a few
# seconds, also under the sanitizers) fails as timed out; tests bound their
# own waits more tightly where they can. THREADS: the code under test is
# shared between threads, and the thread-sanitizer build runs these cases.
# The executable sees every header of its folder; link a platform library's
# NAME_objects to call its internals.
function(tessaro_test name)
  cmake_parse_arguments(ARG "THREADS" "" "SOURCES;LIBS;ENV" ${ARGN})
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
  if(TESSARO_THREADED_ONLY)
    if(NOT ARG_THREADS)
      return()
    endif()
    add_dependencies(threaded_tests ${name})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 60)
  add_test(NAME ${name}.whole COMMAND ${name})
  set_tests_properties(${name}.whole PROPERTIES
    ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 120 LABELS whole)
endfunction()

# Writes programs.txt (the list ./run shows) and window-programs.txt (those with
# a desktop entry), read by ./run and scripts/install-check.
function(tessaro_write_program_list)
  foreach(kind PROGRAMS WINDOW_PROGRAMS)
    get_property(programs GLOBAL PROPERTY TESSARO_${kind})
    list(SORT programs)
    list(JOIN programs "\n" text)
    string(TOLOWER ${kind} file)
    string(REPLACE "_" "-" file ${file})
    file(WRITE ${CMAKE_BINARY_DIR}/${file}.txt "${text}\n")
  endforeach()
endfunction()

# All targets defined in directory dir and below.
function(tessaro_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    tessaro_targets_below(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Installs every shared library and module of the tree into PREFIX/lib/tessaro,
# however its folder made it; test modules (tessaro_module TEST, or built only
# from tests/ sources) stay in the build. Called once, at the end of the top
# CMakeLists.
function(tessaro_install_libraries)
  tessaro_targets_below(${PROJECT_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(SHARED|MODULE)_LIBRARY$")
      continue()
    endif()
    get_target_property(test ${target} TESSARO_TEST_MODULE)
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources EXCLUDE REGEX "(^|/)tests/")
    if(test OR NOT sources)
      continue()
    endif()
    install(TARGETS ${target} LIBRARY DESTINATION ${TESSARO_INSTALL_LIBDIR})
  endforeach()
endfunction()

# tessaro_message_file(TARGET SOURCE src.txt OUTPUT NAME.MSG [TEST])
# Compiles a message source with msgc into bin/NAME.MSG, next to the programs,
# as part of the default build, and installs it into PREFIX/share/tessaro
# (unless TEST: a file only tests read). Programs that need the file at run
# time can add_dependencies() on TARGET.
function(tessaro_message_file target)
  cmake_parse_arguments(ARG "TEST" "SOURCE;OUTPUT" "" ${ARGN})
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
  if(NOT ARG_TEST)
    install(FILES ${output} DESTINATION ${TESSARO_INSTALL_DATADIR})
  endif()
endfunction()
