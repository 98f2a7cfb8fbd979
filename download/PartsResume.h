#pragma once
// Whether a new range plan takes over the part files that an earlier run (or an earlier plan of
// this run) left beside the target, so that a download cut off by a crash, a kill or a reboot goes
// on where it stopped. Parts are kept only when the record beside them describes the same file
// (address, size, the server's modification time and validator) cut the same way; anything else is
// deleted, never trusted. Within a kept plan a part is kept only as far as a checkpoint proved it
// (its range checks the digest again before it resumes). The signature check of the joined file
// stays the last guard.
#include <string>

#include "download/PartsRecord.h"

// For `plan`, the record this run would write (its server time 0 or less when the server gave
// none). When the record on disk equals `plan`, takes its proofs into `plan`, keeps the parts,
// deleting each one that no checkpoint covers (no proof, shorter than its proof, not a regular
// file; its proof is cleared), and returns true. Otherwise
// deletes the record and every part it or `plan` names, writes `plan` as the new record (unless
// the server time is unknown: such a download cannot be told apart from a changed file later)
// and returns false; `plan` then carries empty proofs. Logs one line per decision. Blocks on the file system;
// never throws; one call per target at a time.
bool TakeOverParts(const std::wstring& target, PartsRecord& plan);

// Deletes the record and the parts of ranges 0 to `ranges` - 1 beside `target`.
void DiscardParts(const std::wstring& target, uint32_t ranges);
