#pragma once
// Whether a new range plan takes over the part files that an earlier run (or an earlier plan of
// this run) left beside the target, so that a download cut off by a crash, a kill or a reboot goes
// on where it stopped. Parts are kept only when the record beside them describes the same file
// (address, size, the server's modification time) cut the same way; anything else is deleted, never
// trusted. The signature check of the joined file stays the last guard.
#include <string>

#include "download/PartsRecord.h"

// For `plan`, the record this run would write (its server time 0 or less when the server gave
// none). When the record on disk equals `plan`, keeps the parts, deleting each one that cannot
// belong to its range (longer than the range, or not a regular file), and returns true. Otherwise
// deletes the record and every part it or `plan` names, writes `plan` as the new record (unless
// the server time is unknown: such a download cannot be told apart from a changed file later)
// and returns false. Logs one line per decision. Blocks on the file system; never throws; one
// call per target at a time.
bool TakeOverParts(const std::wstring& target, const PartsRecord& plan);
