// A test that goes wrong stops at once with a clear message: a failed assertion inside a helper
// stops the whole test, and a machine that spins in virtual time fails in well under a second
// instead of running into the suite's time-out. Each probe runs in a child of this test program.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <cstdio>

#include "support/VirtualRig.h"

namespace dravik::test {
namespace {

void helperThatFails() { ASSERT_TRUE(false) << "PROBE: the helper's assertion failed"; }

TEST(FailingFastProbe, DISABLED_AssertionInAHelper) {
    helperThatFails();
    std::puts("PROBE: the test went on after its helper failed");
}

TEST(FailingFastProbe, DISABLED_TimerThatNeverLetsTimeMove) {
    RigClock clock;
    VirtualScheduler scheduler(clock);
    scheduler.addTimer(0, false, false, [] {}).start();
    scheduler.runFor(1000);
    std::puts("PROBE: the spinning timer ended");
}

TEST(FailingFast, ProbesStopAtOnceWithTheirReason) {
    const struct {
        const char* probe;
        const char* says;
        const char* never;
    } cases[] = {
        {"DISABLED_AssertionInAHelper", "PROBE: the helper's assertion failed", "went on after its helper failed"},
        {"DISABLED_TimerThatNeverLetsTimeMove", "virtual time stopped at 0 us", "the spinning timer ended"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.probe);
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer took;
        took.start();
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_also_run_disabled_tests"),
                     QStringLiteral("--gtest_filter=FailingFastProbe.") + QString::fromLatin1(c.probe)});
        ASSERT_TRUE(child.waitForFinished(120000)) << "the probe did not end";
        const QString out = QString::fromLocal8Bit(child.readAll());
        EXPECT_NE(child.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.contains(QString::fromLatin1(c.says))) << out.toStdString();
        EXPECT_FALSE(out.contains(QString::fromLatin1(c.never))) << out.toStdString();
        std::printf("%s ended in %lld ms\n", c.probe, static_cast<long long>(took.elapsed()));
    }
}

}  // namespace
}  // namespace dravik::test
