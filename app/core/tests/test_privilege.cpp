// The privilege drop. The drop itself runs in a forked child as root, with a
// user and a group the test creates and removes again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/capability.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/TLinuxPrivilege.h"

namespace {

// Runs a check in a forked child; its exit code 0 is success, and what it
// writes to the pipe comes back as the explanation.
std::pair<int, std::string> InChild(const std::function<int(std::string &)> &check)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {-1, "pipe failed"};
    pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        std::string report;
        // The check runs in a copy of the process, so a gtest failure recorded there would be
        // lost. Checks therefore answer with a code and a text.
        int code = check(report);
        ssize_t ignored = write(pipeEnds[1], report.data(), report.size());
        (void)ignored;
        // Leaves without the exit handlers and stdio flushing inherited from the test program,
        // which would otherwise run or print a second time.
        _exit(code);
    }
    // The parent must give up its own write end, or the read loop below would never see the end of
    // the pipe.
    close(pipeEnds[1]);
    std::string report;
    char buffer[512];
    ssize_t got;
    // Reads to the end before waiting: a child whose report overfills the pipe would block in
    // write() while the parent blocked in waitpid().
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        report.append(buffer, got);
    close(pipeEnds[0]);
    int status = -1;
    waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, report};
}

// Creates a throwaway user with one supplementary group for each test and records their ids, so
// that a forked child can compare its own ids after the drop. A skip or a failed assertion in
// SetUp() keeps the test body from running, but TearDown() still runs and relies on Created to
// know whether there is anything to remove.
class PrivilegeDrop : public testing::Test {
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "the privilege drop needs root; skipped when the tests run as another user";
        if (!Permitted(CAP_SYS_TIME) || !Permitted(CAP_DAC_OVERRIDE) || !Permitted(CAP_SETUID) ||
            !Permitted(CAP_SETGID))
            GTEST_SKIP() << "this root lacks the capabilities the drop keeps or needs (a restricted container)";
        // The process id keeps the names of test programs running at the same time apart.
        const std::string id = std::to_string(getpid());
        User = "pqtu" + id;
        Group = "pqtg" + id;
        if (!Run("groupadd " + Group))
            GTEST_SKIP() << "cannot create a test group (groupadd failed)";
        // The extra group is given with -G, so it is supplementary and not the primary one. That
        // lets a test tell whether the drop sets up the whole group list or just the primary
        // group.
        if (!Run("useradd -M -N -s /usr/sbin/nologin -G " + Group + " " + User)) {
            // Created is still false here, so TearDown() would leave the group behind.
            Run("groupdel " + Group);
            GTEST_SKIP() << "cannot create a test user (useradd failed)";
        }
        // Set before the lookups, so that the accounts are removed even when one of the assertions
        // below ends SetUp() early.
        Created = true;
        const passwd *entry = getpwnam(User.c_str());
        ASSERT_NE(entry, nullptr);
        Uid = entry->pw_uid;
        Gid = entry->pw_gid;
        const group *extra = getgrnam(Group.c_str());
        ASSERT_NE(extra, nullptr);
        ExtraGid = extra->gr_gid;
    }

    void TearDown() override
    {
        if (Created) {
            Run("userdel " + User);
            Run("groupdel " + Group);
        }
    }

    static bool Permitted(cap_value_t capability)
    {
        cap_t now = cap_get_proc();
        // Starts as clear, so a query that fails counts as not permitted.
        cap_flag_value_t value = CAP_CLEAR;
        cap_get_flag(now, capability, CAP_PERMITTED, &value);
        cap_free(now);
        return value == CAP_SET;
    }

    // The user database is locked while another process changes it: retry.
    static bool Run(const std::string &command)
    {
        // Any failure is retried, not just a locked database: a command that can never succeed
        // costs 20 pauses of 100 ms, about two seconds, before false comes back.
        for (int attempt = 0; attempt < 20; ++attempt) {
            if (std::system((command + " >/dev/null 2>&1").c_str()) == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    std::string User, Group;
    bool Created = false;
    uid_t Uid = 0;
    gid_t Gid = 0, ExtraGid = 0;
};

TEST_F(PrivilegeDrop, LeavesTheTargetIdsGroupsAndTwoCapabilities)
{
    // Each stage returns its own code from 1 to 5, so the exit status tells which one failed.
    auto [code, report] = InChild([&](std::string &out) {
        TLinuxPrivilege privilege(User.c_str());
        if (!privilege.DropPrivileges()) {
            out = "drop failed";
            return 1;
        }
        uid_t ruid, euid, suid;
        gid_t rgid, egid, sgid;
        // Real, effective and saved ids are all compared, because a saved id left at 0 would let
        // the process become root again.
        getresuid(&ruid, &euid, &suid);
        getresgid(&rgid, &egid, &sgid);
        if (ruid != Uid || euid != Uid || suid != Uid || rgid != Gid || egid != Gid || sgid != Gid) {
            out = "ids differ";
            return 2;
        }
        // With a size of 0, getgroups() just returns the count, which sizes the vector for the
        // second call.
        std::vector<gid_t> groups(getgroups(0, nullptr));
        getgroups(static_cast<int>(groups.size()), groups.data());
        bool hasExtra = false;
        for (gid_t g : groups) {
            if (g == 0) {
                out = "root's group 0 survived";
                return 3;
            }
            hasExtra |= g == ExtraGid;
        }
        if (!hasExtra) {
            out = "supplementary group missing";
            return 4;
        }
        cap_t now = cap_get_proc();
        // "=ep" puts the two capabilities in the effective and permitted sets and leaves the
        // inheritable set empty.
        cap_t expected = cap_from_text("cap_dac_override,cap_sys_time=ep");
        char *text = cap_to_text(now, nullptr);
        // Copied before cap_free() releases the text, so a mismatch is reported with the
        // capabilities the child really had.
        out = text;
        // Compares the complete sets, so one capability too many fails just as one missing does.
        int differs = cap_compare(now, expected);
        cap_free(text);
        cap_free(now);
        cap_free(expected);
        return differs == 0 ? 0 : 5;
    });
    EXPECT_EQ(code, 0) << report;
}

TEST_F(PrivilegeDrop, AProcessAlreadyRunningAsTheUserHasNothingToDrop)
{
    auto [code, report] = InChild([&](std::string &out) {
        // The group goes first: once setuid() has given up root, the process may no longer change
        // its group. The 9 marks a failed setup, apart from the result of the drop itself.
        if (setgid(Gid) != 0 || setuid(Uid) != 0)
            return 9;
        // Captured inside the child, since its output is out of reach of a capture in the parent.
        // The text travels back through the pipe as the report.
        testing::internal::CaptureStderr();
        TLinuxPrivilege privilege(User.c_str());
        bool dropped = privilege.DropPrivileges();
        out = testing::internal::GetCapturedStderr();
        return dropped ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(report, "PRIVILEGE: Already running as user " + User + ", no privileges to drop\n");
}

TEST_F(PrivilegeDrop, AnotherNonRootUserIsRefused)
{
    if (getpwnam("nobody") == nullptr)
        GTEST_SKIP() << "no user \"nobody\" to run as";
    auto [code, report] = InChild([&](std::string &out) {
        const passwd *nobody = getpwnam("nobody");
        if (nobody == nullptr || setuid(nobody->pw_uid) != 0)
            return 9;
        testing::internal::CaptureStderr();
        TLinuxPrivilege privilege(User.c_str());
        bool dropped = privilege.DropPrivileges();
        out = testing::internal::GetCapturedStderr();
        // The codes are turned round here: a refused drop is the success.
        return dropped ? 1 : 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(report,
              "PRIVILEGE: Run cv2app as root or suid target user\n"
              "PRIVILEGE: You are trying to run cv2app as non-root user. Run cv2app as root.\n");
}

// These refuse before anything changes, so they run in this process.
TEST(Privilege, RootAndUnknownUsersAreRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "the refusals after the non-root check need root";
    const struct {
        const char *user;
        const char *errors;
    } cases[] = {
        {"root",
         "PRIVILEGE: Specifying a root user defeats the purpose of privilege drop...\n"
         "PRIVILEGE: User and Group ID do not exist\n"},
        {"no_such_cv2app_user",
         "PRIVILEGE: Unable to get user and group id for user: no_such_cv2app_user\n"
         "PRIVILEGE: User and Group ID do not exist\n"},
    };
    for (const auto &c : cases) {
        testing::internal::CaptureStderr();
        TLinuxPrivilege privilege(c.user);
        EXPECT_FALSE(privilege.DropPrivileges()) << c.user;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.errors);
        // The process must still be root, both as proof that the refusal changed nothing and for
        // the cases and tests that follow in it.
        EXPECT_EQ(getuid(), 0u);
    }
}

}  // namespace
