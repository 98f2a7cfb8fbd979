#pragma once
// A files-in-use prompt that gives the same answer every time, for callers without a user.
#include "runners/FilesInUsePrompt.h"

class CFixedFilesInUseAnswer : public IFilesInUsePrompt {
public:
    explicit CFixedFilesInUseAnswer(wchar_t answer) : m_chAnswer(answer) {}
    wchar_t AskFilesInUse(const std::wstring&) override { return m_chAnswer; }

private:
    wchar_t m_chAnswer;
};
