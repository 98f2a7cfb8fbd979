#pragma once
// Where the process takes its DLLs from. The installer runs elevated from a folder anyone can write
// (usually Downloads), and Windows would look there first for any DLL it loads by name; so every
// DLL comes from the system folder only. Linux has nothing to restrict: the dynamic loader never
// looks in the program's or the current folder.
namespace platform {

// Restricts every later load of a DLL by name, this process's own and the delay-loaded imports',
// to the system folder, and takes the current folder out of the search. Call as the first
// statement of the program, before anything else runs on its own threads. False when the system
// refused (a Windows 7 without the update that brings these calls); the delay-loaded imports still
// come from the system folder then. Linux: does nothing and returns true.
bool RestrictDllSearchToSystem();

}  // namespace platform
