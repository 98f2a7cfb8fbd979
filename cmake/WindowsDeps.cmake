# The Windows build's libraries, built by scripts/windows-deps.sh into MOVELO_WIN_DEPS, as the
# same imported targets the Linux build gets from find_package.
if(NOT MOVELO_WIN_DEPS OR NOT EXISTS "${MOVELO_WIN_DEPS}/.complete")
  message(FATAL_ERROR "MOVELO_WIN_DEPS must name the folder scripts/windows-deps.sh prints")
endif()
set(_deps "${MOVELO_WIN_DEPS}")

# DLLs outside Windows' KnownDLLs list are bound at their first call through delay-import
# libraries, never by the loader at start: the loader would look for them beside the exe first
# (usually the user's Downloads folder), before any code of ours could restrict the search. The
# delay-load helper then finds them in System32 only (platform/win32/SystemLibrary.cpp). Each
# library is made from the toolchain's own import library, with every function it exports.
set(MOVELO_DELAY_LOADED_DLLS wintrust crypt32 secur32 bcrypt cryptnet)
find_program(MOVELO_NM NAMES x86_64-w64-mingw32-nm REQUIRED)
find_program(MOVELO_DLLTOOL NAMES x86_64-w64-mingw32-dlltool REQUIRED)
set(_delay "${CMAKE_BINARY_DIR}/delay-import")
file(MAKE_DIRECTORY "${_delay}")
foreach(_dll ${MOVELO_DELAY_LOADED_DLLS})
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=lib${_dll}.a
                  OUTPUT_VARIABLE _implib OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT EXISTS "${_implib}")
    message(FATAL_ERROR "no import library lib${_dll}.a in the toolchain")
  endif()
  set(_lib "${_delay}/lib${_dll}-delay.a")
  if(NOT EXISTS "${_lib}" OR "${_implib}" IS_NEWER_THAN "${_lib}")
    execute_process(COMMAND ${MOVELO_NM} --defined-only "${_implib}"
                    OUTPUT_VARIABLE _symbols ERROR_QUIET RESULT_VARIABLE _rc)
    if(NOT _rc EQUAL 0)
      message(FATAL_ERROR "cannot read the symbols of ${_implib}")
    endif()
    # The functions are the " T " entries of the import library's thunks.
    string(REGEX MATCHALL "[0-9a-f]+ T [^\n]+" _functions "${_symbols}")
    set(_def "LIBRARY ${_dll}.dll\nEXPORTS\n")
    foreach(_entry ${_functions})
      string(REGEX REPLACE "^[0-9a-f]+ T " "" _name "${_entry}")
      string(APPEND _def "${_name}\n")
    endforeach()
    file(WRITE "${_delay}/${_dll}.def" "${_def}")
    execute_process(COMMAND ${MOVELO_DLLTOOL} --def "${_delay}/${_dll}.def" --dllname ${_dll}.dll
                            --output-delaylib "${_lib}"
                    RESULT_VARIABLE _rc)
    if(NOT _rc EQUAL 0)
      message(FATAL_ERROR "dlltool could not make the delay-import library of ${_dll}")
    endif()
  endif()
  add_library(Movelo::delay_${_dll} STATIC IMPORTED GLOBAL)
  set_target_properties(Movelo::delay_${_dll} PROPERTIES IMPORTED_LOCATION "${_lib}")
endforeach()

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
  INTERFACE_LINK_LIBRARIES "ws2_32;Movelo::delay_crypt32;Movelo::delay_secur32;Movelo::delay_bcrypt;advapi32;normaliz")

add_library(pugixml STATIC IMPORTED GLOBAL)
set_target_properties(pugixml PROPERTIES
  IMPORTED_LOCATION "${_deps}/lib/libpugixml.a"
  INTERFACE_INCLUDE_DIRECTORIES "${_deps}/include")
add_library(pugixml::pugixml ALIAS pugixml)

set(GTest_DIR "${_deps}/lib/cmake/GTest")
