#pragma once
// The words of the result pages' extra lines, in the user's language: why the download or the
// installation failed (from the failure's class and detail), where the installer's log is, and
// where the product was installed. The texts are catalogue keys with named places ("{file}",
// "{code}", "{count}", "{component}", "{folder}", "{path}") that a translation may put anywhere.
// Any thread (the catalogue lookup is thread-safe).
#include <map>
#include <string>

#include "state/FailureReason.h"

// The key with each "{name}" replaced by its value; an unknown name stays as it is.
std::wstring FillPlaces(const std::wstring& text, const std::map<std::wstring, std::wstring>& values);

// The reason line; empty for no failure. `installDir` names the folder of a product not found.
std::wstring FailureText(const FailureReason& failure, const std::wstring& installDir);
// "Installer log: <path>"; empty when there is no log.
std::wstring LogPathText(const std::wstring& logPath);
// "Vantorel Movelo was installed in <folder>."
std::wstring InstalledInText(const std::wstring& folder);
