// The updater started from inside a management agent's job that ends its
// processes when it closes: started out of the job, it lives on after the
// job has closed; in a job that allows no breakaway it still starts (and
// ends with the job); the setup's choice of routes in a job takes one that
// leaves the job. The updater starter (tests/unit/updaterstarter) runs in
// the job and takes the route; the child probe stands in for the updater.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "common/text.h"
#include "platform/handle.h"
#include "support/proberecord.h"
#include "support/scratch.h"
#include "probeupdater.h"
#include "uservariable.h"

namespace {

std::wstring wide(const std::string& text) { return toUtf16(text).value(); }

struct JobCase {
    const char* name;
    const char* route;  // the updater starter's route
    DWORD limits;       // of the job
    bool livesOn;       // whether the updater outlives the job
};

void PrintTo(const JobCase& c, std::ostream* out) { *out << c.name; }

class UpdaterInAJob : public ::testing::TestWithParam<JobCase> {};

// Runs the updater starter inside `job` and gives its exit code.
DWORD runInJob(HANDLE job, const std::string& commandLine) {
    std::wstring line = wide(commandLine);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &startup,
                        &started)) {
        ADD_FAILURE() << "the updater starter did not start: " << GetLastError();
        return 0xFFFFFFFF;
    }
    const UniqueHandle process(started.hProcess);
    const UniqueHandle thread(started.hThread);
    if (!AssignProcessToJobObject(job, process.get())) {
        ADD_FAILURE() << "the starter could not join the job: " << GetLastError();
        TerminateProcess(process.get(), 1);
        return 0xFFFFFFFF;
    }
    ResumeThread(thread.get());
    WaitForSingleObject(process.get(), 30000);
    DWORD exitCode = 0xFFFFFFFF;
    GetExitCodeProcess(process.get(), &exitCode);
    return exitCode;
}

TEST_P(UpdaterInAJob, StartsAndOutlivesTheJobWhereTheJobAllowsIt) {
    const JobCase& c = GetParam();
    const char* starter = std::getenv("ZEK_UPDATER_STARTER");
    ASSERT_NE(starter, nullptr) << "ZEK_UPDATER_STARTER names the updater starter; run this test through ctest";
    ScratchFolder install("zek updater in a job");
    const std::string updater = probeAsUpdater(install);
    ASSERT_FALSE(updater.empty()) << "ZEK_CHILD_PROBE names the child probe, copied as the updater; run this test "
                                     "through ctest";
    const std::string record = install.file("record.txt");
    const std::string lived = install.file("lived on.txt");
    // The direct start passes this program's environment on, the signed-in
    // user's start the user's own.
    const std::string steps = "sleep:2000|mark:" + lived;
    const ScopedEnvironment recordTo("ZEK_PROBE_RECORD", record);
    const ScopedEnvironment write("ZEK_PROBE_WRITE", steps);
    const UserVariable userRecordTo(L"ZEK_PROBE_RECORD", record);
    const UserVariable userWrite(L"ZEK_PROBE_WRITE", steps);
    ASSERT_TRUE(userRecordTo.set() && userWrite.set());

    UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
    ASSERT_TRUE(job.valid());
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = c.limits;
    ASSERT_TRUE(SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof(limits)));

    const DWORD exitCode = runInJob(job.get(), "\"" + pathThroughDriveZ(starter) + "\" " + c.route + " \"" +
                                                   updater + "\" \"" + install.path() + "\"");
    EXPECT_EQ(exitCode, 0u) << "the route did not start the updater";
    ASSERT_TRUE(eventually([&] { return !readFileBytes(record).empty(); })) << "the updater did not start";
    job.reset();

    if (c.livesOn) {
        EXPECT_TRUE(eventually([&] { return fileExists(lived); })) << "the updater ended with the job";
    } else {
        Sleep(3000);
        EXPECT_FALSE(fileExists(lived)) << "the updater left a job that allows no breakaway";
    }
    ASSERT_TRUE(eventually([&] { return DeleteFileW(wide(updater).c_str()) != FALSE; }));
}

constexpr DWORD kKillOnClose = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
constexpr DWORD kBreakawayOk = JOB_OBJECT_LIMIT_BREAKAWAY_OK;

INSTANTIATE_TEST_SUITE_P(
    Routes, UpdaterInAJob,
    ::testing::Values(JobCase{"DirectStartInAJobThatAllowsBreakaway", "direct", kKillOnClose | kBreakawayOk, true},
                      JobCase{"DirectStartInAJobThatAllowsNoBreakaway", "direct", kKillOnClose, false},
                      JobCase{"SignedInUserInAJobThatAllowsBreakaway", "signed-in", kKillOnClose | kBreakawayOk, true},
                      JobCase{"SignedInUserInAJobThatAllowsNoBreakaway", "signed-in", kKillOnClose, false},
                      // No desktop shell takes it (see the updater starter):
                      // "Shell.Application" would start it inside the job.
                      JobCase{"SetupsRoutesInAJobThatAllowsBreakaway", "setup", kKillOnClose | kBreakawayOk, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
