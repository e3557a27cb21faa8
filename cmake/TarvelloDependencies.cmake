# Finds every outside library the project links. All come from Debian 12 packages
# installed by scripts/install-deps.sh.
find_package(Qt6 6.4 REQUIRED COMPONENTS
  Core Gui Widgets Network Concurrent PrintSupport Svg Test Charts Pdf NetworkAuth)
# QtTest defines the test's own build and source folder for QFINDTESTDATA, a different
# macro value in every test folder, which would keep the test programs from sharing one
# precompiled header. Tests find their data through TARVELLO_TEST_DATA instead.
set_property(TARGET Qt6::Test PROPERTY INTERFACE_COMPILE_DEFINITIONS
  QT_TESTLIB_LIB QT_TESTCASE_BUILDDIR="${CMAKE_BINARY_DIR}" QT_TESTCASE_SOURCEDIR="${CMAKE_SOURCE_DIR}")
find_package(Qt6Keychain REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
include(TarvelloJsonHeader)
# SHA-256 of raw artifact copies: several times faster than QCryptographicHash.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
# Printing hands PDF documents to CUPS as they are.
find_package(Cups REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
# The streaming XML reader of workbook sheets, which are too large to read as one document.
pkg_check_modules(EXPAT REQUIRED IMPORTED_TARGET expat)
find_package(ZLIB REQUIRED)
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)

find_path(ZINT_INCLUDE_DIR zint.h REQUIRED)
find_library(ZINT_LIBRARY zint REQUIRED)
add_library(tarvello_zint INTERFACE)
target_include_directories(tarvello_zint SYSTEM INTERFACE ${ZINT_INCLUDE_DIR})
target_link_libraries(tarvello_zint INTERFACE ${ZINT_LIBRARY})

# libharu for the invoice, receipt and label PDFs (no pkg-config file in Debian 12).
find_path(HPDF_INCLUDE_DIR hpdf.h REQUIRED)
find_library(HPDF_LIBRARY hpdf REQUIRED)
add_library(tarvello_hpdf INTERFACE)
target_include_directories(tarvello_hpdf SYSTEM INTERFACE ${HPDF_INCLUDE_DIR})
target_link_libraries(tarvello_hpdf INTERFACE ${HPDF_LIBRARY})

# Loopback doubles of outside services, in tests and tools/ (header plus the packaged library).
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
if(TARVELLO_BUILD_TESTS)
  find_package(GTest REQUIRED)
  # Reads the label barcodes back in the tests.
  find_package(ZXing REQUIRED)
endif()
if(TARVELLO_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
