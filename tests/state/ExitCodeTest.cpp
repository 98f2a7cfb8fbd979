// The exit-code table: every failure class ends the run with one documented code, and no two
// results can be told apart only by a person reading the log.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "state/ExitCode.h"

namespace {

// Every failure class, walked by value until the names run out, so a class added later is walked
// too without this test changing.
std::vector<FailureClass> EveryFailureClass() {
    std::vector<FailureClass> classes;
    for (int value = 0;; ++value) {
        const auto kind = static_cast<FailureClass>(value);
        if (std::string(FailureClassName(kind)) == "unknown") break;
        classes.push_back(kind);
    }
    return classes;
}

TEST(ExitCodeTable, EveryFailureClassEndsWithAFailureCodeOfTheTable) {
    const std::vector<FailureClass> classes = EveryFailureClass();
    ASSERT_GT(classes.size(), 10u) << "the walk stopped early: a class has no name";
    for (FailureClass kind : classes) {
        const RunResult result = ResultOfFailure(kind);
        const ExitCodeRow& row = ExitCodeOf(result);
        EXPECT_EQ(row.result, result) << FailureClassName(kind) << " maps to a result the table lacks";
        if (kind == FailureClass::None) {
            EXPECT_EQ(result, RunResult::Installed);
        } else {
            EXPECT_NE(row.windowsCode, 0) << FailureClassName(kind) << " would be reported as success";
            EXPECT_NE(row.linuxStatus, 0) << FailureClassName(kind) << " would be reported as success";
            EXPECT_NE(result, RunResult::RestartNeeded) << FailureClassName(kind);
        }
    }
}

TEST(ExitCodeTable, CodesAndStatusesAreDistinctAndFitWhereTheyAreRead) {
    std::set<int> codes, statuses;
    std::set<std::string> names;
    int index = 0;
    for (const ExitCodeRow& row : ExitCodeTable()) {
        EXPECT_EQ(static_cast<int>(row.result), index++) << row.name << ": the table is out of order";
        EXPECT_TRUE(codes.insert(row.windowsCode).second) << row.name << " shares its Windows code";
        EXPECT_TRUE(statuses.insert(row.linuxStatus).second) << row.name << " shares its Linux status";
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        // A shell reads 126 and above as "could not run" or "killed by a signal".
        EXPECT_GE(row.linuxStatus, 0);
        EXPECT_LE(row.linuxStatus, 125) << row.name;
        EXPECT_EQ(row.windowsCode == 0, row.result == RunResult::Installed) << row.name;
        EXPECT_EQ(row.linuxStatus == 0, row.result == RunResult::Installed) << row.name;
    }
}

TEST(ExitCodeTable, TheWindowsInstallerConventionsHoldWhereTheyExist) {
    const struct {
        RunResult result;
        int code;
    } kConventions[] = {
        {RunResult::Installed, 0},         {RunResult::RestartNeeded, 3010},
        {RunResult::Cancelled, 1602},      {RunResult::AnotherInstallation, 1618},
        {RunResult::BadCommandLine, 1639}, {RunResult::Failed, 1603},
        {RunResult::DiskFull, 112},
    };
    for (const auto& convention : kConventions)
        EXPECT_EQ(ExitCodeOf(convention.result).windowsCode, convention.code)
            << ExitCodeOf(convention.result).name;
}

TEST(ExitCodeTable, TheLastLogLineNamesTheResultAndBothCodes) {
    EXPECT_EQ(DescribeRunResult(ResultOfFailure(FailureClass::CheckUnreachable)),
              "result: no-network, exit code 1231 (Linux status 5)");
    EXPECT_EQ(DescribeRunResult(RunResult::Installed), "result: installed, exit code 0 (Linux status 0)");
}

}  // namespace
