// movelo-test-pki FOLDER: makes the code-signing test PKI of CSigningKeys in FOLDER (for the demo
// and for signing by hand with scripts/sign-setup.sh), and prints the files it wrote.
#include <cstdio>

#include "support/SigningKeys.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    testsupport::CSigningKeys keys(argv[1]);
    if (!keys.Ok()) {
        std::fprintf(stderr, "movelo-test-pki: cannot make the keys in %s\n", argv[1]);
        return 1;
    }
    std::printf("trusted roots: %s\n", keys.TrustedRoots().c_str());
    std::printf("sign with:     %s FILE %s %s %s\n", testsupport::CSigningKeys::SignScript().c_str(),
                keys.KeyFile(testsupport::Signer::Trusted).c_str(),
                keys.CertFile(testsupport::Signer::Trusted).c_str(),
                keys.ChainFile(testsupport::Signer::Trusted).c_str());
    return 0;
}
