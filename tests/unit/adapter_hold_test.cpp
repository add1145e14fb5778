#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QProcess>
#include <cstdio>
#include <cstdlib>

#include "connection/AdapterProblems.h"
#include "link/InterfaceLibrary.h"
#include "platform/AdapterHold.h"

namespace dravik {
namespace {

const std::string kAdapter = "/dev/hidraw3";

// One program per adapter: a second hold on the same adapter is refused while the first lives, and
// given once it is gone; another adapter is not held back.
TEST(AdapterHold, OneHolderPerAdapterUntilItLetsGo) {
    QTemporaryDir folder;
    auto first = AdapterHold::take(kAdapter, folder.path());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(AdapterHold::take(kAdapter, folder.path()), nullptr);
    EXPECT_NE(AdapterHold::take("/dev/hidraw4", folder.path()), nullptr);
    first.reset();
    EXPECT_NE(AdapterHold::take(kAdapter, folder.path()), nullptr);
}

// A program that died holds nothing: a child of this test program takes the hold and ends
// without letting go, as a crash does; the adapter is free again.
TEST(AdapterHoldProbe, DISABLED_TakeAndDie) {
    auto held = AdapterHold::take(kAdapter, qEnvironmentVariable("DRAVIK_HOLD_FOLDER"));
    std::printf("PROBE: %s\n", held ? "held" : "refused");
    std::fflush(stdout);
    std::_Exit(3);
}

TEST(AdapterHold, AProgramThatDiedHoldsNothing) {
    QTemporaryDir folder;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DRAVIK_HOLD_FOLDER"), folder.path());
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=AdapterHoldProbe.DISABLED_TakeAndDie")});
    ASSERT_TRUE(child.waitForFinished(120000));
    ASSERT_TRUE(child.readAllStandardOutput().contains("PROBE: held"));
    EXPECT_NE(AdapterHold::take(kAdapter, folder.path()), nullptr);
}

// Where no lock file can be made, the adapter is not refused for it.
TEST(AdapterHold, AFolderWithoutRoomForLocksCostsTheGuardNotTheAdapter) {
    QTemporaryDir folder;
    EXPECT_NE(AdapterHold::take(kAdapter, folder.filePath(QStringLiteral("missing/deeper"))), nullptr);
}

TEST(AdapterHold, EachRefusalIsNamedForWhatTheTechnicianCanDo) {
    const struct {
        int code;
        const char* field;
    } cases[] = {
        {kOpenInUseByDravik, "The adapter is in use by another Dravik window."},
        {kOpenHeldElsewhere, "The adapter is in use by another program."},
        {kOpenNoDevice, "No adapter found."},
        {kOpenNoPermission, "Adapter found, but no permission to open it."},
    };
    for (const auto& c : cases) {
        const AdapterProblem problem = adapterOpenProblem(c.code);
        EXPECT_EQ(problem.field, QString::fromUtf8(c.field)) << c.code;
        EXPECT_TRUE(problem.log.endsWith(QStringLiteral("\r\n"))) << c.code;
    }
}

}  // namespace
}  // namespace dravik
