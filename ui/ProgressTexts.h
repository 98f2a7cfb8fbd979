#pragma once
// The download page's worded figures, in the language applied last: "12.4 MB of 101.0 MB",
// "About 2 min left", "Installing Vantorel Movelo (1 of 2)". The numbers come rounded from
// ui/ProgressFigures.h; the words, the units and the decimal mark come from the catalogue (a
// unit's key carries the number's pattern, "{whole}.{tenth} MB", which a language writes as
// "{whole},{tenth} MB" or "{whole},{tenth} Mo"), so each language formats its numbers as its
// readers expect. The catalogue's texts use named places only (FillPlaces, ui/FailureText.h).
//
// UI thread (they translate; nothing here keeps state).
#include <cstdint>
#include <initializer_list>
#include <string>

// `pattern` with "{1}", "{2}", ... replaced by the values in order. A placeholder without a value,
// or one the pattern lacks, is simply not there: a translation can never make this fail. The
// catalogue's texts name their places and are filled with FillPlaces instead.
std::wstring FillPlaceholders(const std::wstring& pattern, std::initializer_list<std::wstring> values);

// "0 B", "999 B", "1.0 kB", "12.4 MB", "1.5 GB" (English).
std::wstring SizeText(uint64_t bytes);
// "12.4 MB of 101.0 MB".
std::wstring SizeProgressText(uint64_t done, uint64_t total);
// "About 45 s left", "About 2 min left", "About 1 h 5 min left"; empty text when nothing is left or
// the time is not known.
std::wstring TimeLeftText(double seconds);
// "Installing <component> (1 of 2)", or "Installing <component>" when it is the only setup. A
// component reported as a path is named by its file name.
std::wstring InstallingText(const std::wstring& component, int setup, int setups);
