# Compiler settings shared by every target, and the helpers that declare layers and tests.
include(GoogleTest OPTIONAL)

add_library(tarvello_common_cfg INTERFACE)
# The version has one home, project(); code reads it from the generated app_version.h.
configure_file("${CMAKE_SOURCE_DIR}/cmake/app_version.h.in" "${CMAKE_BINARY_DIR}/generated/app_version.h" @ONLY)
target_include_directories(tarvello_common_cfg INTERFACE "${CMAKE_BINARY_DIR}/generated")
target_include_directories(tarvello_common_cfg SYSTEM BEFORE INTERFACE "${TARVELLO_JSON_HEADER_DIR}")
target_compile_features(tarvello_common_cfg INTERFACE cxx_std_20)
target_compile_definitions(tarvello_common_cfg INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CONTEXTLESS_CONNECT
  QT_NO_KEYWORDS
  QT_USE_QSTRINGBUILDER
  QT_MESSAGELOGCONTEXT)
# -Winvalid-pch: a precompiled header the compiler cannot use is silently parsed again
# per file, which only shows as a slow build; this makes it a warning instead.
target_compile_options(tarvello_common_cfg INTERFACE -Wall -Wextra -Wno-missing-field-initializers -Winvalid-pch
  -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wold-style-cast -Wcast-qual -pedantic)
# In a unity batch every file but the batch is an included one, so GCC takes a test
# fixture in a file's anonymous namespace for one in a header and warns; it is not one.
if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(tarvello_common_cfg INTERFACE -Wno-subobject-linkage)
endif()
# mold links the many test programs in a fraction of the default linker's time; it is
# used when installed (scripts/install-deps.sh installs it) and the compiler accepts it.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=mold" TARVELLO_HAVE_MOLD)
if(TARVELLO_HAVE_MOLD)
  target_link_options(tarvello_common_cfg INTERFACE -fuse-ld=mold)
endif()
# Fuzz builds instrument every layer for coverage too, or libFuzzer sees only the harness.
if(TARVELLO_FUZZ)
  target_compile_options(tarvello_common_cfg INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  target_link_options(tarvello_common_cfg INTERFACE -fsanitize=address,undefined)
endif()
if(TARVELLO_SANITIZE)
  target_compile_options(tarvello_common_cfg INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
  target_link_options(tarvello_common_cfg INTERFACE -fsanitize=address,undefined)
endif()
# Clang before 16 fails in its backend ("Cannot represent a difference across sections")
# on our coroutines when it instruments them for the function-pointer type check; every
# other check of the undefined-behaviour sanitizer stays on.
if((TARVELLO_FUZZ OR TARVELLO_SANITIZE) AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang"
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 16)
  target_compile_options(tarvello_common_cfg INTERFACE -fno-sanitize=function)
endif()

# tarvello_pch(<name> HEADER <header> LIBS <lib>... [INCLUDES <dir>...])
# A precompiled header compiled once, by a small target of its own that links only <lib>,
# and reused by every target that names it (tarvello_use_pch). GCC reuses a compiled
# header only in a target that defines every macro the header was compiled with, the
# same way, so the compiling target carries the fewest macros of all its users.
function(tarvello_pch name)
  cmake_parse_arguments(P "" "HEADER" "LIBS;INCLUDES" ${ARGN})
  add_library(${name} OBJECT "${CMAKE_SOURCE_DIR}/cmake/pch_anchor.cpp")
  target_include_directories(${name} PRIVATE "${TARVELLO_SRC_DIR}" ${P_INCLUDES})
  target_link_libraries(${name} PRIVATE tarvello_common_cfg ${P_LIBS})
  target_precompile_headers(${name} PRIVATE "${P_HEADER}")
  set_target_properties(${name} PROPERTIES TARVELLO_PCH_HEADER "${P_HEADER}")
endfunction()

# tarvello_use_pch(<target> <pch-name>)
# Clang checks macros more strictly, so there each target compiles the header itself.
function(tarvello_use_pch target pch)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_precompile_headers(${target} REUSE_FROM ${pch})
  else()
    get_target_property(header ${pch} TARVELLO_PCH_HEADER)
    target_precompile_headers(${target} PRIVATE "${header}")
  endif()
endfunction()

# tarvello_layer(<name> DIRS <dir>... [EXCLUDE <regex>...] LIBS <lib>... [PCH <pch-name>])
# A layer is a static library made of every .cpp/.h below its folders (relative to src/),
# so adding a file to a folder adds it to its layer.
function(tarvello_layer name)
  cmake_parse_arguments(L "" "PCH" "DIRS;FILES;EXCLUDE;LIBS;PRIVATE_LIBS" ${ARGN})
  if(NOT L_PCH)
    set(L_PCH tarvello_pch_core)
  endif()
  set(sources)
  foreach(dir IN LISTS L_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      "${TARVELLO_SRC_DIR}/${dir}/*.cpp" "${TARVELLO_SRC_DIR}/${dir}/*.h")
    list(APPEND sources ${found})
  endforeach()
  foreach(pattern IN LISTS L_FILES)
    file(GLOB found CONFIGURE_DEPENDS "${TARVELLO_SRC_DIR}/${pattern}")
    list(APPEND sources ${found})
  endforeach()
  foreach(regex IN LISTS L_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${regex}")
  endforeach()
  # Windows-only implementations of platform seams are never built here.
  list(FILTER sources EXCLUDE REGEX "_win\\.cpp$")
  set(has_cpp FALSE)
  foreach(src IN LISTS sources)
    if(src MATCHES "\\.cpp$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(has_cpp)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${TARVELLO_SRC_DIR}")
    target_link_libraries(${name} PUBLIC tarvello_common_cfg ${L_LIBS} PRIVATE ${L_PRIVATE_LIBS})
    tarvello_use_pch(${name} ${L_PCH})
    set_property(GLOBAL APPEND PROPERTY TARVELLO_LAYERS ${name})
  else()
    # A layer with no code yet still links, so targets can name it from the start.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${TARVELLO_SRC_DIR}")
    target_link_libraries(${name} INTERFACE tarvello_common_cfg ${L_LIBS})
  endif()
endfunction()

# tarvello_add_test(NAME <program> [ON_DISPLAY] SOURCES <file>... LIBS <lib>...)
# One GoogleTest program per area of tests; its cases are discovered for ctest and run
# headless. The folders of one area each name the same program and add their sources
# to it, so an area links once however many folders it has.
# ON_DISPLAY puts the program in the small display tier: its cases run on the xcb
# platform, each under an X server of its own (tests/support/test_main.cpp), because the
# offscreen platform hides crashes and paint faults that a real display shows (printing
# and preview, modal dialogs, the counter's save and print).
# Every test program shares one precompiled header (tests/support/test_pch.h: GoogleTest,
# GoogleMock, QtTest, the widget headers, the JSON library), compiled once.
function(tarvello_add_test)
  cmake_parse_arguments(T "ON_DISPLAY" "NAME" "SOURCES;LIBS" ${ARGN})
  if(TARGET ${T_NAME})
    target_sources(${T_NAME} PRIVATE ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS})
  else()
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE tarvello_common_cfg tarvello_test_support
      ${T_LIBS} GTest::gtest GTest::gmock)
    # Built like the target that compiles the shared header (position-independent only as
    # far as the compiler's default), or that header could not be reused.
    set_target_properties(${T_NAME} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    tarvello_use_pch(${T_NAME} tarvello_pch_tests)
    # Qt's QTRY_* macros would end a GoogleTest case silently on a time-out; the shared
    # header replaces them, and so must a build without precompiled headers.
    if(CMAKE_DISABLE_PRECOMPILE_HEADERS)
      target_compile_options(${T_NAME} PRIVATE -include "${CMAKE_SOURCE_DIR}/tests/support/qtry_gtest.h")
    endif()
    # Cases are listed when ctest starts, not at build time: building runs no test program.
    # The platform plugin is the caller's: offscreen for make test (and when unset), xcb
    # under an X server of the test's own for make screenshots.
    # The display tier asks for its own X server by an argument of each run (the test
    # properties carry one environment entry only); listing its cases needs no display.
    set(run_arguments)
    set(labels "offscreen")
    if(T_ON_DISPLAY)
      set(run_arguments "--on-own-display")
      set(labels "display")
    endif()
    gtest_discover_tests(${T_NAME}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      EXTRA_ARGS ${run_arguments}
      PROPERTIES ENVIRONMENT "TARVELLO_TEST_DATA=${CMAKE_SOURCE_DIR}/tests" LABELS "${labels}"
      TIMEOUT 300)
  endif()
  if("tarvello_ui" IN_LIST T_LIBS)
    target_link_libraries(${T_NAME} PRIVATE tarvello_test_screenshots)
  endif()
endfunction()

# tarvello_skip_pch_for_empty_moc_files()
# AUTOMOC compiles the moc code of a target's headers in one generated file, and that file
# loads the target's precompiled header like any other: a few seconds each, also for the
# many targets (most test programs and benchmarks) that have no header for moc and whose
# file is empty. Called once every target is declared; such files skip the header.
function(_tarvello_targets_below dir out)
  get_property(found DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    _tarvello_targets_below("${subdir}" below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(_tarvello_has_moc_header target result)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(candidates)
  foreach(src IN LISTS sources)
    if(src MATCHES "^\\$<")
      continue()
    endif()
    if(NOT IS_ABSOLUTE "${src}")
      set(src "${source_dir}/${src}")
    endif()
    # AUTOMOC also reads the header beside a source that shares its name.
    if(src MATCHES "\\.(cpp|cxx|cc)$")
      string(REGEX REPLACE "\\.[a-z]+$" ".h" src "${src}")
    endif()
    if(src MATCHES "\\.(h|hpp)$" AND EXISTS "${src}")
      list(APPEND candidates "${src}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES candidates)
  foreach(header IN LISTS candidates)
    file(STRINGS "${header}" hits REGEX "Q_(OBJECT|GADGET|NAMESPACE|PLUGIN_METADATA)" LIMIT_COUNT 1)
    if(hits)
      set(${result} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${result} FALSE PARENT_SCOPE)
endfunction()

function(tarvello_skip_pch_for_empty_moc_files)
  _tarvello_targets_below("${CMAKE_SOURCE_DIR}" targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(automoc ${target} AUTOMOC)
    get_target_property(pch ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    get_target_property(own_pch ${target} PRECOMPILE_HEADERS)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY)$" OR NOT automoc
       OR (NOT pch AND NOT own_pch))
      continue()
    endif()
    _tarvello_has_moc_header(${target} has_moc)
    if(NOT has_moc)
      get_target_property(binary_dir ${target} BINARY_DIR)
      set_source_files_properties("${binary_dir}/${target}_autogen/mocs_compilation.cpp"
        TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()
