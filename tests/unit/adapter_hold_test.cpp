#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>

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

// A program that died holds nothing: its lock file names a process that no longer runs.
TEST(AdapterHold, ALockLeftByADeadProgramIsTaken) {
    QTemporaryDir folder;
    QDir dir(folder.path(), QStringLiteral("dravik-adapter-*.lock"), QDir::Name, QDir::Files);
    auto held = AdapterHold::take(kAdapter, folder.path());
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(dir.entryList().size(), 1);
    const QString lockPath = dir.filePath(dir.entryList().constFirst());
    held.reset();
    // The lock file as a crash leaves it: it names a process that is not running.
    QFile crashed(lockPath);
    ASSERT_TRUE(crashed.open(QIODevice::WriteOnly));
    crashed.write("2147483000\ndravik\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    crashed.close();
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
