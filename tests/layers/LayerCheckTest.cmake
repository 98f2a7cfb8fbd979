# The layer check on small source trees of its own.
#   cmake -DLAYER_CHECK=<cmake/LayerCheck.cmake> -DWORK_DIR=<scratch> -DGROUP=includes|links
#         [-DGENERATOR=<generator>] -P LayerCheckTest.cmake
# "includes" runs the include scan as the build step does; "links" configures and builds small
# projects that use the check as the real one does.
cmake_minimum_required(VERSION 3.22)

set(failures 0)

# Writes a tree under <dir>: each argument is "path|line|line...", with ` for a semicolon.
function(write_tree dir)
  file(REMOVE_RECURSE "${dir}")
  foreach(spec ${ARGN})
    string(REPLACE "|" ";" parts "${spec}")
    list(POP_FRONT parts path)
    string(REPLACE ";" "\n" text "${parts}")
    string(REPLACE "`" ";" text "${text}")
    file(WRITE "${dir}/${path}" "${text}\n")
  endforeach()
endfunction()

# Passes when the run's result is <want> ("pass" or "fail") and its output matches every pattern
# (a pattern starting with "!" must not match).
function(expect name result output want)
  set(ok TRUE)
  if(want STREQUAL "pass" AND NOT result EQUAL 0)
    set(ok FALSE)
  elseif(want STREQUAL "fail" AND result EQUAL 0)
    set(ok FALSE)
  endif()
  foreach(pattern ${ARGN})
    if(pattern MATCHES "^!(.*)$")
      if(output MATCHES "${CMAKE_MATCH_1}")
        set(ok FALSE)
        message(NOTICE "  unwanted: ${CMAKE_MATCH_1}")
      endif()
    elseif(NOT output MATCHES "${pattern}")
      set(ok FALSE)
      message(NOTICE "  missing: ${pattern}")
    endif()
  endforeach()
  if(ok)
    message(NOTICE "ok   ${name}")
  else()
    message(NOTICE "FAIL ${name} (wanted ${want}, exit ${result})\n${output}")
    math(EXPR n "${failures} + 1")
    set(failures ${n} PARENT_SCOPE)
  endif()
endfunction()

function(scan dir result_var output_var)
  execute_process(COMMAND "${CMAKE_COMMAND}" -DMOVELO_LAYER_ROOT=${dir} -P "${LAYER_CHECK}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(${result_var} "${result}" PARENT_SCOPE)
  set(${output_var} "${out}" PARENT_SCOPE)
endfunction()

# A tree that uses every direction the layers allow.
set(allowed_tree
  "platform/P.h|#include <curl/curl.h>|#include \"support/ScratchDir.h\""
  "state/S.h|#include \"platform/P.h\""
  "download/D.h|#include \"state/S.h\"|#include \"platform/P.h\""
  "runners/R.h|#include \"state/S.h\""
  "i18n/I.h|#include \"platform/P.h\""
  "flow/F.h|#include \"download/D.h\"|#include \"runners/R.h\"|#include \"i18n/I.h\"|#include \"F2.h\""
  "flow/F2.h|"
  "ui/U.h|#include \"toolkit/T.h\"|#include <effects/E.h>|#include \"flow/F.h\"|#include \"transitions/A.h\""
  "ui/transitions/A.h|#include \"../U.h\""
  "app/M.cpp|#include \"ui/U.h\"|#include \"state/S.h\""
  "toolkit/T.h|#include \"toolkit/T2.h\""
  "toolkit/T2.h|"
  "toolkit/sdl/B.cpp|#include \"toolkit/T.h\"|#include \"toolkit/sdl/B.h\"|#include \"B.h\""
  "toolkit/sdl/B.h|"
  "toolkit/cairo/C.h|"
  "toolkit/gdiplus/G.h|"
  "toolkit/win32/W.cpp|#include \"toolkit/T2.h\"|#include \"toolkit/gdiplus/G.h\"|#include \"../T.h\""
  "platform/posix/X.cpp|#include \"platform/P.h\""
  "platform/win32/X.cpp|#include \"platform/P.h\"|#include \"platform/posix/X.h\""
  "platform/posix/X.h|"
  "toolkit/NativeWindow.h|#include \"toolkit/T2.h\""
  "toolkit/NativeWindow.cpp|#include \"toolkit/NativeWindow.h\""
  "toolkit/InputRouter.h|#include \"toolkit/NativeWindow.h\""
  "toolkit/MessageQueue.h|#include \"toolkit/InputRouter.h\""
  "toolkit/MessageQueue.cpp|#include \"toolkit/MessageQueue.h\"|#include \"toolkit/NativeWindow.h\""
  "toolkit/WinApi.h|"
  "toolkit/WinApi.cpp|#include \"toolkit/WinApi.h\"|#include \"toolkit/MessageQueue.h\"|#include \"toolkit/UIlib.h\""
  "toolkit/UIlib.h|#include \"toolkit/WinApi.h\"|#include \"toolkit/T.h\""
  "effects/E.h|"
  "demo/Drive.cpp|#include \"app/M.h\""
  "tests/ui/UTest.cpp|#include \"app/M.h\"|#include \"ui/U.h\"")

if(GROUP STREQUAL "includes")
  # name | extra files (added to the allowed tree) | want | patterns
  set(root "${WORK_DIR}/includes")

  write_tree("${root}" ${allowed_tree})
  scan("${root}" result out)
  expect("every allowed direction passes" "${result}" "${out}" pass)

  write_tree("${root}" ${allowed_tree}
    "flow/Bad.cpp|// the manager|#include \"flow/F.h\"|#include \"ui/U.h\""
    "download/Bad.h|#pragma once|  #  include \"flow/F.h\"")
  scan("${root}" result out)
  expect("an upward include fails naming file, line and both layers, every one reported" "${result}" "${out}" fail
    "flow/Bad.cpp:3: includes \"ui/U.h\": flow \\(rank 3\\) may not use ui \\(rank 4\\)"
    "download/Bad.h:2: includes \"flow/F.h\": download \\(rank 2\\) may not use flow \\(rank 3\\)"
    "2 include\\(s\\) run against the layers")

  set(cases
    "siblings of one rank stay apart@runners/Bad.cpp|#include \"download/D.h\"@runners/Bad.cpp:1: includes \"download/D.h\": runners \\(rank 2\\) may not use download \\(rank 2\\)"
    "a kit uses no installer folder@toolkit/Bad.cpp|#include <platform/P.h>@toolkit/Bad.cpp:1: includes \"platform/P.h\": toolkit \\(kit\\) may not use platform \\(rank 0\\)"
    "a kit uses no other kit@effects/Bad.cpp|#include \"toolkit/T.h\"@effects \\(kit\\) may not use toolkit \\(kit\\)"
    "only ui and above use a kit@flow/Bad.cpp|#include \"effects/E.h\"@flow \\(rank 3\\) may not use effects \\(kit\\)"
    "a relative path that climbs out is judged where it lands@state/sub/Bad.cpp|#include \"../../app/M.h\"@state/sub/Bad.cpp:1: includes \"../../app/M.h\": state \\(rank 1\\) may not use app \\(rank 5\\)"
    "no layer uses demo, tests or bench@runners/Bad.cpp|#include \"demo/Drive.h\"@runners \\(rank 2\\) may not use demo \\(top\\)"
    "a part named from the core's folder is judged where it lands@toolkit/Bad.cpp|#include \"sdl/B.h\"@toolkit/Bad.cpp:1: includes \"sdl/B.h\": the core of toolkit/ may not use its part toolkit/sdl/"
    "a header of the core uses no part either@toolkit/Bad.h|#pragma once|#include \"toolkit/win32/W.h\"@toolkit/Bad.h:2: includes \"toolkit/win32/W.h\": the core of toolkit/"
    "a part of one folder is no other folder's@ui/Bad.cpp|#include \"toolkit/sdl/B.h\"@ui/Bad.cpp:1: includes \"toolkit/sdl/B.h\": ui may not use toolkit/sdl/: a folder's parts are used by its parts alone"
    "the platform's systems are its own too@ui/Bad.cpp|#include <platform/win32/X.h>@ui/Bad.cpp:1: includes \"platform/win32/X.h\": ui may not use platform/win32/"
    "a folder with code outside the table fails@extra/sub/X.cpp|int x`@folder extra/ holds code \\(1 file\\(s\\), extra/sub/X.cpp first\\) but has no place in MOVELO_LAYERS")
  # The window stack of the toolkit: the front (WinApi) calls down, nothing calls back up.
  list(APPEND cases
    "the bottom of the stack reaches its front@toolkit/NativeWindow.cpp|#include \"toolkit/NativeWindow.h\"|#include \"toolkit/WinApi.h\"@toolkit/NativeWindow.cpp reaches toolkit/WinApi.h: NativeWindow sits below WinApi"
    "through a header of the folder too@toolkit/InputRouter.cpp|#include \"toolkit/UIlib.h\"@toolkit/InputRouter.cpp reaches toolkit/WinApi.h \\(through toolkit/UIlib.h\\): InputRouter sits below WinApi"
    "a circle between two headers fails on both sides it runs up@toolkit/NativeWindow.h|#include \"toolkit/MessageQueue.h\"@toolkit/NativeWindow.h reaches toolkit/MessageQueue.h: NativeWindow sits below MessageQueue@toolkit/NativeWindow.cpp reaches toolkit/InputRouter.h \\(through toolkit/NativeWindow.h\\)")
  # The toolkit's core and its backends, the platform's portable core and its two systems.
  foreach(part toolkit/cairo toolkit/sdl toolkit/win32 toolkit/gdiplus platform/posix platform/win32)
    string(REGEX REPLACE "/.*" "" folder "${part}")
    list(APPEND cases
      "the core of ${folder}/ includes no ${part}/@${folder}/Bad.cpp|#include \"${part}/Y.h\"@${folder}/Bad.cpp:1: includes \"${part}/Y.h\": the core of ${folder}/ may not use its part ${part}/")
  endforeach()
  foreach(case ${cases})
    string(REPLACE "@" ";" parts "${case}")
    list(POP_FRONT parts name file)
    write_tree("${root}" ${allowed_tree} "${file}")
    scan("${root}" result out)
    expect("${name}" "${result}" "${out}" fail ${parts})
  endforeach()

  # The compiler takes a quoted name next to the including file first: flow/ui/Local.h is flow's.
  write_tree("${root}" ${allowed_tree} "flow/ui/Local.h|" "flow/Near.cpp|#include \"ui/Local.h\"")
  scan("${root}" result out)
  expect("a quoted name found next to the file stays in its folder" "${result}" "${out}" pass)

  # Folders outside the table without code, hidden folders and build trees inside the sources are
  # not the project's code.
  write_tree("${root}" ${allowed_tree} "scripts/run.sh|true" "docs/A.md|#include \"ui/U.h\""
    ".cache/x.cpp|int x`" "build/CMakeCache.txt|" "build/gen/G.cpp|#include \"ui/U.h\""
    "build-new/CMakeFiles/Id.c|int main(void) { return 0` }")
  scan("${root}" result out)
  expect("folders without code, hidden folders and build trees need no place in the table" "${result}" "${out}" pass
    "!holds code")

elseif(GROUP STREQUAL "links")
  set(root "${WORK_DIR}/links")
  set(build "${root}/build")  # inside the sources, as the project's own build folders are
  if(NOT GENERATOR)
    set(GENERATOR "Unix Makefiles")
  endif()

  # A project laid out as the real one: one CMakeLists per folder, the check called last.
  function(write_project)
    set(folders platform state flow ui toolkit app tests ${ARGN})
    list(REMOVE_DUPLICATES folders)
    set(top "cmake_minimum_required(VERSION 3.22)\nproject(layers C)\ninclude(\"${LAYER_CHECK}\")\n")
    foreach(folder ${folders})
      string(APPEND top "add_subdirectory(${folder})\n")
    endforeach()
    string(APPEND top "movelo_check_layers()\n")
    file(WRITE "${root}/CMakeLists.txt" "${top}")
  endfunction()

  function(configure result_var output_var)
    file(REMOVE_RECURSE "${build}")
    execute_process(COMMAND "${CMAKE_COMMAND}" -S "${root}" -B "${build}" -G "${GENERATOR}"
                    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    set(${result_var} "${result}" PARENT_SCOPE)
    set(${output_var} "${out}" PARENT_SCOPE)
  endfunction()

  function(build result_var output_var)
    execute_process(COMMAND "${CMAKE_COMMAND}" --build "${build}" --target program --parallel 1
                    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    set(${result_var} "${result}" PARENT_SCOPE)
    set(${output_var} "${out}" PARENT_SCOPE)
  endfunction()

  set(base_tree
    "platform/CMakeLists.txt|add_library(platform STATIC P.c)"
    "platform/P.c|int p(void) { return 1` }"
    "state/CMakeLists.txt|add_library(state STATIC S.c)|target_link_libraries(state PUBLIC platform)|target_include_directories(state PUBLIC \${PROJECT_SOURCE_DIR} PRIVATE \${CMAKE_CURRENT_BINARY_DIR}/generated /usr/include)"
    "state/S.c|int s(void) { return 2` }"
    "flow/F.c|int f(void) { return 3` }"
    "ui/CMakeLists.txt|add_library(ui STATIC U.c)|target_link_libraries(ui PUBLIC flow toolkit)"
    "ui/U.c|int u(void) { return 4` }"
    "toolkit/CMakeLists.txt|add_library(toolkit STATIC T.c)"
    "toolkit/T.c|int t(void) { return 5` }"
    "app/CMakeLists.txt|add_library(startup STATIC M.c)|target_link_libraries(startup PUBLIC ui state)"
    "app/M.c|int m(void) { return 6` }"
    "tests/CMakeLists.txt|add_executable(program Main.c)|target_link_libraries(program PRIVATE startup)"
    "tests/Main.c|int main(void) { return 0` }")
  set(flow_lists "flow/CMakeLists.txt|add_library(flow STATIC F.c)|target_link_libraries(flow PUBLIC state)")

  write_tree("${root}" ${base_tree} "${flow_lists}")
  write_project()
  configure(result out)
  expect("links down the layers configure" "${result}" "${out}" pass)
  build(result out)
  expect("and build" "${result}" "${out}" pass)

  # The build step sees an include added after configuring, and the next clean build passes again.
  file(WRITE "${root}/flow/F.c" "#include \"state/S.h\"\n#include \"ui/U.h\"\nint f(void) { return 3; }\n")
  build(result out)
  expect("an upward include added later fails the build before anything compiles" "${result}" "${out}" fail
    "flow/F.c:2: includes \"ui/U.h\": flow \\(rank 3\\) may not use ui \\(rank 4\\)"
    "!Building C object")
  file(WRITE "${root}/flow/F.c" "int f(void) { return 3; }\n")
  build(result out)
  expect("and the build passes once it is gone" "${result}" "${out}" pass)

  # name @ replaced or added CMakeLists line @ extra folder @ pattern
  set(cases
    "an upward link through an alias fails@state/CMakeLists.txt|add_library(state STATIC S.c)|target_link_libraries(state PRIVATE platform Layers::flow)@@target state \\(state/\\) links flow \\(flow/\\): state \\(rank 1\\) may not use flow \\(rank 3\\)"
    "a kit links no installer folder@toolkit/CMakeLists.txt|add_library(toolkit STATIC T.c)|target_link_libraries(toolkit PUBLIC platform)@@toolkit \\(kit\\) may not use platform \\(rank 0\\)"
    "one library per folder@flow/CMakeLists.txt|add_library(flow STATIC F.c)|add_library(flow_extra STATIC F.c)|target_link_libraries(flow PUBLIC state)@@folder flow/ builds 2 libraries \\(flow, flow_extra\\)"
    "a folder outside the table fails@extra/CMakeLists.txt|add_library(extra STATIC ../platform/P.c)@extra@target extra in .*/extra: its folder has no place in MOVELO_LAYERS"
    "a folder of the sources other than the root is no include folder@flow/CMakeLists.txt|add_library(flow STATIC F.c)|target_include_directories(flow PRIVATE \${CMAKE_CURRENT_SOURCE_DIR})|target_link_libraries(flow PUBLIC state)@@target flow has the include folder flow/: the project root is the one include folder"
    "nor one that a folder hands to its users@toolkit/CMakeLists.txt|add_library(toolkit STATIC T.c)|target_include_directories(toolkit INTERFACE \$<BUILD_INTERFACE:\${CMAKE_CURRENT_SOURCE_DIR}/sdl>)@@target toolkit has the include folder toolkit/sdl/")
  foreach(case ${cases})
    string(REPLACE "@" ";" parts "${case}")
    list(GET parts 0 name)
    list(GET parts 1 lists)
    list(GET parts 2 extra)
    list(GET parts 3 pattern)
    write_tree("${root}" ${base_tree} "${flow_lists}"
      "flow/Alias.cmake|add_library(Layers::flow ALIAS flow)" "${lists}")
    file(APPEND "${root}/flow/CMakeLists.txt" "include(Alias.cmake)\n")
    write_project(${extra})
    configure(result out)
    expect("${name}" "${result}" "${out}" fail "${pattern}" "links run against the layers")
  endforeach()

  # Code that a folder of the table compiles from a folder outside it has no target of its own
  # there, and still fails.
  write_tree("${root}" ${base_tree} "${flow_lists}" "extra/X.c|int x(void) { return 7` }"
    "platform/CMakeLists.txt|add_library(platform STATIC P.c ../extra/X.c)")
  write_project()
  configure(result out)
  expect("code compiled from a folder outside the table fails" "${result}" "${out}" fail
    "folder extra/ holds code \\(1 file\\(s\\), extra/X.c first\\) but has no place in MOVELO_LAYERS")
else()
  message(FATAL_ERROR "GROUP must be includes or links")
endif()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} layer-check case(s) failed")
endif()
