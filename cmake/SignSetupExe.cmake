# The last build step of the Windows installer: the stripped exe, Authenticode-signed (SHA-256)
# and time-stamped (RFC 3161) into VantorelMoveloSetup-signed.exe, the file to ship.
#   Release: -DMOVELO_SIGNING_KEY=... -DMOVELO_SIGNING_CERT=... -DMOVELO_TIMESTAMP_URL=... name the
#   vendor's key (kept outside the repository and the build tree, or a PKCS#11 URI), its
#   certificate chain and the time-stamping authority.
#   Otherwise a throw-away test identity is made in the build tree (signing-identity/, its root in
#   root.pem) and a built-in authority stamps; CI checks the result (tests/platform).
# Expects `stripped` (the stripped exe's path) from app/CMakeLists.txt.
set(MOVELO_SIGNING_KEY "" CACHE STRING "Private key (PEM file or PKCS#11 URI) that signs the installer exe for a release")
set(MOVELO_SIGNING_CERT "" CACHE FILEPATH "Certificate chain (PEM) of MOVELO_SIGNING_KEY")
set(MOVELO_TIMESTAMP_URL "" CACHE STRING "RFC 3161 time-stamping authority for the release signature")

find_program(OSSLSIGNCODE_EXECUTABLE osslsigncode REQUIRED)
set(MOVELO_SIGNED_EXE ${CMAKE_BINARY_DIR}/bin/VantorelMoveloSetup-signed.exe)
set(MOVELO_SIGNING_IDENTITY ${CMAKE_BINARY_DIR}/signing-identity)
set(sign_exe ${PROJECT_SOURCE_DIR}/scripts/sign-exe.sh)
if(MOVELO_SIGNING_KEY)
  if(NOT MOVELO_SIGNING_CERT OR NOT MOVELO_TIMESTAMP_URL)
    message(FATAL_ERROR "MOVELO_SIGNING_KEY needs MOVELO_SIGNING_CERT and MOVELO_TIMESTAMP_URL")
  endif()
  set(release_args ${MOVELO_SIGNING_KEY} ${MOVELO_SIGNING_CERT} ${MOVELO_TIMESTAMP_URL})
  set(MOVELO_SIGNED_WITH_TEST_IDENTITY OFF)
else()
  set(release_args)
  set(MOVELO_SIGNED_WITH_TEST_IDENTITY ON)
endif()
add_custom_command(OUTPUT ${MOVELO_SIGNED_EXE}
  COMMAND bash ${sign_exe} ${stripped} ${MOVELO_SIGNED_EXE} ${MOVELO_SIGNING_IDENTITY} ${release_args}
  DEPENDS ${stripped} ${sign_exe} ${PROJECT_SOURCE_DIR}/scripts/authenticode.sh
  COMMENT "Signing and time-stamping the installer exe"
  VERBATIM)
add_custom_target(VantorelMoveloSetup-signed ALL DEPENDS ${MOVELO_SIGNED_EXE})
