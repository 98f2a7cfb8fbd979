// The program of the Windows signature tests: signed in several ways at build time, it ends with
// its marker, so that a test can tell which bytes ran.
#ifndef MOVELO_PEER_MARKER
#error "MOVELO_PEER_MARKER: the exit code that tells this build apart"
#endif

int main() {
    return MOVELO_PEER_MARKER;
}
