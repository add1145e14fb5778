// The safe writer's steps, made to fail one at a time: a save that fails before its rename keeps
// the previous file byte for byte, and no save says "saved" before its rename is on the disk.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <optional>
#include <vector>

#include "platform/FileAccess.h"
#include "platform/TempFiles.h"
#include "support/FileContents.h"
#include "platform/WriteSteps.h"
#include "support/SystemReasons.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace dravik::test {
namespace {

const QByteArray& kOld = kPreviousContent;
const QByteArray kNew = "the new content\r\n";

QStringList namesIn(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// The hook is a plain function: the steps it saw, and the one it fails.
std::vector<WriteStep> seen;
std::optional<WriteStep> failing;
int recordAndFail(WriteStep step) {
    seen.push_back(step);
    return failing && *failing == step ? kInjectedError : 0;
}

struct Hooked {
    Hooked() {
        seen.clear();
        failing.reset();
        setWriteStepHook(&recordAndFail);
    }
    ~Hooked() { setWriteStepHook(nullptr); }
};

TEST(FileWriteSteps, WriteFlushRenameThenFlushTheRename) {
    QTemporaryDir dir;
    Hooked hook;
    EXPECT_EQ(writeFileSafely(dir.filePath("car.bkd"), kNew), QString());
    EXPECT_EQ(seen, (std::vector<WriteStep>{WriteStep::Write, WriteStep::Flush, WriteStep::Rename,
                                            WriteStep::FlushRename}));
    EXPECT_EQ(contentOf(dir.filePath("car.bkd")), kNew);
}

TEST(FileWriteSteps, EachFailingStepIsReportedAndNothingIsHalfDone) {
    const struct {
        const char* name;
        WriteStep step;
        QByteArray after;  // what the target holds after the failed save
    } cases[] = {
        {"write", WriteStep::Write, kOld},
        {"flush to the disk", WriteStep::Flush, kOld},
        {"rename", WriteStep::Rename, kOld},
        // The new file is in place but may not survive a power cut: the save is not called done.
        {"flush of the rename", WriteStep::FlushRename, kNew},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString target = dir.filePath("car.bkd");
        put(target, kOld);
        Hooked hook;
        failing = c.step;
        EXPECT_EQ(writeFileSafely(target, kNew), kInjectedReason);
        EXPECT_EQ(contentOf(target), c.after);
        EXPECT_EQ(namesIn(dir.path()), QStringList{QStringLiteral("car.bkd")}) << "a temporary file was left";
        EXPECT_EQ(seen.back(), c.step) << "a step ran after the one that failed";
    }
}

// A second save of the same target that starts while the first renames its file must not take
// the first one's temporary file for a leftover of an interrupted save.
QString secondTarget;
QString secondResult = QStringLiteral("<not run>");
int saveAgainAtTheRename(WriteStep step) {
    if (step == WriteStep::Rename && secondResult == QStringLiteral("<not run>")) {
        setWriteStepHook(nullptr);
        secondResult = writeFileSafely(secondTarget, "second");
        setWriteStepHook(&saveAgainAtTheRename);
    }
    return 0;
}

TEST(FileWriteSteps, ASaveStartedDuringAnotherOnesRenameLeavesItsFileAlone) {
    QTemporaryDir dir;
    secondTarget = dir.filePath("car.bkd");
    put(secondTarget, kOld);
    setWriteStepHook(&saveAgainAtTheRename);
    const QString first = writeFileSafely(secondTarget, kNew);
    setWriteStepHook(nullptr);
    EXPECT_EQ(secondResult, QString());
    EXPECT_EQ(first, QString()) << "the first save's temporary file was taken away";
    EXPECT_EQ(contentOf(secondTarget), kNew);
    EXPECT_EQ(namesIn(dir.path()), QStringList{QStringLiteral("car.bkd")});
}

// Leftovers are known by the target's name however it is spelt on a system that ignores case.
TEST(FileWriteSteps, ATargetsTemporaryNamesIgnoreCase) {
    EXPECT_EQ(tempFilePrefix(QStringLiteral("Report.PDF")), tempFilePrefix(QStringLiteral("report.pdf")));
    EXPECT_NE(tempFilePrefix(QStringLiteral("report.pdf")), tempFilePrefix(QStringLiteral("report2.pdf")));
}

#ifdef _WIN32
std::wstring wide(const QString& path) { return QDir::toNativeSeparators(path).toStdWString(); }

TEST(FileWriteWindows, NamesEndingInADotOrASpaceAreRefused) {
    QTemporaryDir dir;
    for (const char* name : {"car.bkd.", "car.bkd ", "car. "}) {
        const QString error = writeFileSafely(dir.filePath(QString::fromLatin1(name)), kNew);
        EXPECT_TRUE(error.contains(QStringLiteral("ends in a dot or a space"))) << name << error.toStdString();
    }
    EXPECT_TRUE(namesIn(dir.path()).isEmpty());
}

// What other programs do to a target: each case either saves or keeps the old file and says why.
TEST(FileWriteWindows, ATargetOthersHoldIsReplacedOrKeptWithTheReason) {
    const struct {
        const char* name;
        DWORD share;  // of another program's open handle on the target; ~0u: none open
        bool readOnly;
        bool saves;
    } cases[] = {
        {"open elsewhere with full sharing", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false, true},
        {"open elsewhere without delete sharing", FILE_SHARE_READ | FILE_SHARE_WRITE, false, false},
        {"read-only", ~0u, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString target = dir.filePath("car.bkd");
        put(target, kOld);
        if (c.readOnly) SetFileAttributesW(wide(target).c_str(), FILE_ATTRIBUTE_READONLY);
        HANDLE other = INVALID_HANDLE_VALUE;
        if (c.share != ~0u)
            other = CreateFileW(wide(target).c_str(), GENERIC_READ, c.share, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
        const QString error = writeFileSafely(target, kNew);
        if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
        SetFileAttributesW(wide(target).c_str(), FILE_ATTRIBUTE_NORMAL);
        if (c.saves) {
            EXPECT_EQ(error, QString());
            EXPECT_EQ(contentOf(target), kNew);
        } else {
            EXPECT_FALSE(error.isEmpty());
            EXPECT_EQ(contentOf(target), kOld);
        }
        EXPECT_EQ(namesIn(dir.path()), QStringList{QStringLiteral("car.bkd")});
    }
}

TEST(FileWriteWindows, AFolderIsNoTarget) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("car.bkd")));
    EXPECT_FALSE(writeFileSafely(dir.filePath("car.bkd"), kNew).isEmpty());
    EXPECT_TRUE(QFileInfo(dir.filePath("car.bkd")).isDir());
}

// A leftover still held open (a save at work in another program) survives; the others go, whatever
// the case the target is spelt in.
TEST(FileWriteWindows, OnlyLeftoversNobodyHoldsAreRemoved) {
    QTemporaryDir dir;
    const QString prefix = tempFilePrefix(QStringLiteral("CAR.BKD"));
    const QString held = dir.filePath(prefix + QStringLiteral("held00"));
    const QString left = dir.filePath(prefix + QStringLiteral("left00"));
    put(held, "x");
    put(left, "x");
    HANDLE writer = CreateFileW(wide(held).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(writeFileSafely(dir.filePath("car.bkd"), kNew), QString());
    CloseHandle(writer);
    EXPECT_TRUE(QFile::exists(held));
    EXPECT_FALSE(QFile::exists(left));
}
#endif

}  // namespace
}  // namespace dravik::test
