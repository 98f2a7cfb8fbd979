# The Windows signature tests: two builds of a small peer that differ only in their exit code,
# Authenticode-signed in several ways by a script that uses the host's openssl and osslsigncode.
foreach(build checked:41 replacement:42)
  string(REPLACE ":" ";" parts ${build})
  list(GET parts 0 name)
  list(GET parts 1 marker)
  add_executable(movelo-signed-peer-${name} WindowsSignedPeer.cpp)
  target_compile_definitions(movelo-signed-peer-${name} PRIVATE MOVELO_PEER_MARKER=${marker})
endforeach()

set(signed_dir ${CMAKE_CURRENT_BINARY_DIR}/signed)
set(signed_files trusted stranger expired wrong-usage sha1 unsigned replacement nested nested-sha1 nested-stranger
                 revoked listed expired-stamped expired-late-stamp expired-outsider-stamp)
list(TRANSFORM signed_files PREPEND ${signed_dir}/)
list(TRANSFORM signed_files APPEND .exe)
set(sign_script ${PROJECT_SOURCE_DIR}/tests/support/sign-windows-test-programs.sh)
add_custom_command(
  OUTPUT ${signed_files} ${signed_dir}/root.pem ${signed_dir}/stranger-root.pem ${signed_dir}/ca.crl
         ${signed_dir}/crl-url.txt ${signed_dir}/signer.pin ${signed_dir}/listed.pin
  COMMAND bash ${sign_script} ${signed_dir} $<TARGET_FILE:movelo-signed-peer-checked>
          $<TARGET_FILE:movelo-signed-peer-replacement>
  DEPENDS ${sign_script} ${PROJECT_SOURCE_DIR}/scripts/authenticode.sh movelo-signed-peer-checked movelo-signed-peer-replacement
  COMMENT "Signing the Windows test programs")
add_custom_target(movelo-signed-programs DEPENDS ${signed_files})

target_sources(platform_tests PRIVATE WindowsSignatureTest.cpp)
target_link_libraries(platform_tests PRIVATE testnginx)
add_dependencies(platform_tests movelo-signed-programs)
target_compile_definitions(platform_tests PRIVATE MOVELO_SIGNED_PROGRAMS=L"${signed_dir}")

# The shipped exe, signed as the build's last step (cmake/SignSetupExe.cmake): our own check must
# accept it with its time stamp, so the signing step cannot quietly fail.
if(NOT MOVELO_SIGNING_KEY)
  add_dependencies(platform_tests VantorelMoveloSetup-signed)
  target_compile_definitions(platform_tests PRIVATE
    MOVELO_SHIPPED_EXE=L"${CMAKE_BINARY_DIR}/bin/VantorelMoveloSetup-signed.exe"
    MOVELO_SHIPPED_ROOTS=L"${CMAKE_BINARY_DIR}/signing-identity/root.pem")
endif()
