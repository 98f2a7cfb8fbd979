#pragma once
// COM as the tests see it on Windows, in plain types: the window tests include the toolkit's own
// Win32 names, which <windows.h> clashes with (ComProbe.cpp has the calls).
namespace uitest {

enum class ComApartment { None, SingleThreaded, Multithreaded };

// The calling thread's apartment, asked without changing it.
ComApartment CurrentComApartment();
// Enters the calling thread into the multithreaded apartment; false when it could not.
bool EnterMultithreadedCom();
void LeaveCom();

}  // namespace uitest
