#pragma once
// The transfer library's process-wide set-up, apart from the window code: its header brings in
// the system's socket headers (on Windows <windows.h>), which the toolkit's own Win32 names clash
// with.

// curl_global_init with CURL_GLOBAL_ALL; true when it succeeded (and StopTransferLibrary is due).
bool StartTransferLibrary();
void StopTransferLibrary();
