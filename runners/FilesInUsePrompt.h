#pragma once
// IFilesInUsePrompt: how the chained .NET Framework installer's question "may the applications
// that hold files in use be closed?" reaches the user. The download window asks with a dialog;
// headless callers give a fixed answer (CFixedFilesInUseAnswer).
#include <string>

class IFilesInUsePrompt {
public:
    virtual ~IFilesInUsePrompt() = default;

    // Called on the install thread, which waits for the answer. `setupName` is the name the
    // runner reports its progress under. The answer is 'Y' (close them), 'N' (leave them) or 'R'
    // (look again), letter case ignored; any other answer asks the question again.
    virtual wchar_t AskFilesInUse(const std::wstring& setupName) = 0;
};
