# Compiler settings shared by every target, and the helpers that declare layers and tests.
include(GoogleTest OPTIONAL)

add_library(tarvello_common_cfg INTERFACE)
target_compile_features(tarvello_common_cfg INTERFACE cxx_std_20)
target_compile_definitions(tarvello_common_cfg INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CONTEXTLESS_CONNECT
  QT_NO_KEYWORDS
  QT_USE_QSTRINGBUILDER
  QT_MESSAGELOGCONTEXT)
target_compile_options(tarvello_common_cfg INTERFACE -Wall -Wextra -Wno-missing-field-initializers)
# Fuzz builds instrument every layer for coverage too, or libFuzzer sees only the harness.
if(TARVELLO_FUZZ)
  target_compile_options(tarvello_common_cfg INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  target_link_options(tarvello_common_cfg INTERFACE -fsanitize=address,undefined)
endif()
if(TARVELLO_SANITIZE)
  target_compile_options(tarvello_common_cfg INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
  target_link_options(tarvello_common_cfg INTERFACE -fsanitize=address,undefined)
endif()

# tarvello_layer(<name> DIRS <dir>... [EXCLUDE <regex>...] LIBS <lib>...)
# A layer is a static library made of every .cpp/.h below its folders (relative to src/),
# so adding a file to a folder adds it to its layer.
function(tarvello_layer name)
  cmake_parse_arguments(L "" "" "DIRS;FILES;EXCLUDE;LIBS;PRIVATE_LIBS" ${ARGN})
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
    target_precompile_headers(${name} PRIVATE "${TARVELLO_SRC_DIR}/core/pch.h")
    set_property(GLOBAL APPEND PROPERTY TARVELLO_LAYERS ${name})
  else()
    # A layer with no code yet still links, so targets can name it from the start.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${TARVELLO_SRC_DIR}")
    target_link_libraries(${name} INTERFACE tarvello_common_cfg ${L_LIBS})
  endif()
endfunction()

# tarvello_add_test(NAME <name> SOURCES <file>... LIBS <lib>...)
# One GoogleTest executable; its cases are discovered for ctest and run headless.
function(tarvello_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE tarvello_common_cfg tarvello_test_support
    ${T_LIBS} GTest::gtest GTest::gmock)
  if("tarvello_ui" IN_LIST T_LIBS)
    target_link_libraries(${T_NAME} PRIVATE tarvello_test_screenshots)
  endif()
  # Qt's QTRY_* macros would end a GoogleTest case silently on a time-out.
  target_compile_options(${T_NAME} PRIVATE -include "${CMAKE_SOURCE_DIR}/tests/support/qtry_gtest.h")
  # The platform plugin is the caller's: offscreen for make test (and when unset), xcb
  # under an X server of the test's own for make screenshots.
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "TARVELLO_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}"
    TIMEOUT 300)
endfunction()
