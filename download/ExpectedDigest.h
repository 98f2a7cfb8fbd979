#pragma once
// The SHA-256 digests that the update-check file names for setup programs ("<file name>.sha256=
// <64 hex digits>" beside the addresses), kept process-wide by file name until the next check,
// and the check of a joined file against them. A file without a named digest passes unchecked:
// servers that name none keep working. Every function is safe from any thread and never throws.
#include <map>
#include <string>
#include <string_view>

#include "download/Sha256.h"

// File name (UTF-8, no folder) -> digest.
using DigestMap = std::map<std::string, Sha256Digest>;

// Exactly 64 hex digits (either letter case). False, leaving `digest` as it was, for anything else.
bool ParseSha256Hex(std::string_view text, Sha256Digest& digest);
std::string Sha256Hex(const Sha256Digest& digest);

// Replaces every kept digest by `digests`.
void SetExpectedDigests(const DigestMap& digests);
// False when no digest is kept for `fileName`.
bool GetExpectedDigest(const std::string& fileName, Sha256Digest& digest);

// SHA-256 of a file's bytes (OpenSSL on Linux, our own on Windows). False when it cannot be read.
bool Sha256OfFile(const std::wstring& path, Sha256Digest& digest);

enum class DigestVerdict { NoDigest, Match, Mismatch, Unreadable };
// Checks `path` against the digest kept for its file name and logs the verdict in one line.
// Blocks while the file is read.
DigestVerdict CheckExpectedDigest(const std::wstring& path);
