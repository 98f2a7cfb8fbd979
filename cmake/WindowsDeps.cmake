# The Windows build's libraries, built by scripts/windows-deps.sh into MOVELO_WIN_DEPS, as the
# same imported targets the Linux build gets from find_package.
if(NOT MOVELO_WIN_DEPS OR NOT EXISTS "${MOVELO_WIN_DEPS}/.complete")
  message(FATAL_ERROR "MOVELO_WIN_DEPS must name the folder scripts/windows-deps.sh prints")
endif()
set(_deps "${MOVELO_WIN_DEPS}")

add_library(Boost::locale STATIC IMPORTED GLOBAL)
set_target_properties(Boost::locale PROPERTIES
  IMPORTED_LOCATION "${_deps}/lib/libboost_locale.a"
  INTERFACE_INCLUDE_DIRECTORIES "${_deps}/include"
  INTERFACE_COMPILE_DEFINITIONS "BOOST_LOCALE_STATIC_LINK;BOOST_LOCALE_NO_POSIX_BACKEND=1;BOOST_ALL_NO_LIB")
add_library(Boost::headers INTERFACE IMPORTED GLOBAL)
set_target_properties(Boost::headers PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_deps}/include")

add_library(CURL::libcurl STATIC IMPORTED GLOBAL)
set_target_properties(CURL::libcurl PROPERTIES
  IMPORTED_LOCATION "${_deps}/lib/libcurl.a"
  INTERFACE_INCLUDE_DIRECTORIES "${_deps}/include"
  INTERFACE_COMPILE_DEFINITIONS "CURL_STATICLIB"
  INTERFACE_LINK_LIBRARIES "ws2_32;crypt32;secur32;bcrypt;advapi32;normaliz")

add_library(pugixml STATIC IMPORTED GLOBAL)
set_target_properties(pugixml PROPERTIES
  IMPORTED_LOCATION "${_deps}/lib/libpugixml.a"
  INTERFACE_INCLUDE_DIRECTORIES "${_deps}/include")
add_library(pugixml::pugixml ALIAS pugixml)

set(GTest_DIR "${_deps}/lib/cmake/GTest")
