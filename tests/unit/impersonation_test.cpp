// The files that the program opens in folders that others may write: a
// named pipe planted in their place may learn who the program is, but must
// never act as it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "installer/stagedcopy.h"
#include "installer/writetemp.h"
#include "installfolder/compatini.h"
#include "support/createfilespy.h"
#include "support/scratch.h"
#include "support/staging.h"
#include "unittest.h"

namespace {

constexpr DWORD kIdentificationOnly = SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION;

void expectIdentificationOnly(const std::vector<CreateFileSpy::Call>& calls, const char* what) {
    EXPECT_FALSE(calls.empty()) << what << ": no open seen";
    for (const CreateFileSpy::Call& call : calls) {
        EXPECT_EQ(call.flagsAndAttributes & SECURITY_VALID_SQOS_FLAGS, kIdentificationOnly)
            << what << ": flags 0x" << std::hex << call.flagsAndAttributes;
    }
}

TEST(OpenInAnotherUsersFolder, OptionsFileIsOpenedForIdentificationOnly) {
    const ScratchFolder folder("zekqos");
    const std::string ini = folder.file("zekupdater.l4j.ini");
    {
        const CreateFileSpy spy;
        ASSERT_TRUE(spy.installed());
        ASSERT_FALSE(writeCompatIni(folder.path()));
        expectIdentificationOnly(spy.callsFor(ini), "a new file");
    }
    writeFileBytes(ini, "other contents");
    const CreateFileSpy spy;
    ASSERT_FALSE(writeCompatIni(folder.path()));
    expectIdentificationOnly(spy.callsFor(ini), "an existing file");
}

TEST(OpenInAnotherUsersFolder, StagedCopyIsOpenedForIdentificationOnly) {
    const ScratchFolder folder("zekqos");
    const ScopedEnvironment temporary("TMP", folder.path());
    const std::vector<unsigned char> installer = payload(4096);
    const CreateFileSpy spy;
    ASSERT_TRUE(spy.installed());

    const auto staged = writeTemp("zek22_inner_*.exe", installer);
    ASSERT_FALSE(staged.error) << staged.error->text;
    expectIdentificationOnly(spy.callsFor(staged.value), "staging");
    const std::size_t stagingOpens = spy.callsFor(staged.value).size();
    const auto held = holdStagedCopy(staged.value, installer);
    ASSERT_FALSE(held.error) << held.error->text;

    expectIdentificationOnly(spy.callsFor(staged.value), "holding");
    EXPECT_GT(spy.callsFor(staged.value).size(), stagingOpens) << "holding opened no file";
}

}  // namespace
