# Helpers shared by every folder of the suite.

# tessaro_library(NAME [SHARED] SOURCES... [LIBS libs...])
# A library whose headers are included as "folder/file.h" from the repository root.
function(tessaro_library name)
  cmake_parse_arguments(ARG "SHARED" "" "SOURCES;LIBS" ${ARGN})
  if(ARG_SHARED)
    add_library(${name} SHARED ${ARG_SOURCES})
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(ARG_LIBS)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  endif()
endfunction()

# tessaro_program(NAME SOURCES... [LIBS libs...])
# A program the ./run script can start by name.
function(tessaro_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  if(ARG_LIBS)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  endif()
  set_property(GLOBAL APPEND PROPERTY TESSARO_PROGRAMS ${name})
endfunction()

# tessaro_test(NAME SOURCES... [LIBS libs...] [ENV VAR=VALUE...])
# One GoogleTest executable, its cases registered with CTest.
# Every case runs with the Qt offscreen platform and a private runtime directory
# for named objects, so cases may run in parallel.
function(tessaro_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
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
