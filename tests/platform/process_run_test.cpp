// Starting programs and waiting for them: exit codes, signals, errors.
#include "platform/process_run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "support/test_support.h"

namespace {

struct EndCase {
    const char* command;
    int exit_code;
};

class WaitProcess : public ::testing::TestWithParam<EndCase> {};

TEST_P(WaitProcess, GivesTheExitCodeOrTheSignalAsAShellReportsIt) {
    const plat::StartResult started = plat::start_shell_command(GetParam().command, plat::Descriptors::StandardOnly);
    ASSERT_EQ(started.error, 0);
    int code = -1;
    EXPECT_EQ(plat::wait_process(started.process, code), 0);
    EXPECT_EQ(code, GetParam().exit_code);
    // Reaped: a second wait has no process to wait for.
    EXPECT_EQ(plat::wait_process(started.process, code), ECHILD);
}

INSTANTIATE_TEST_SUITE_P(Ends, WaitProcess,
                         ::testing::Values(EndCase{"exit 0", 0}, EndCase{"exit 7", 7}, EndCase{"kill -TERM $$", 128 + 15}),
                         testing_support::named_by([](const EndCase& c) { return c.command; }));

}  // namespace
