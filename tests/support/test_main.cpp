// Test entry point: one QApplication for the window tests, offscreen unless told otherwise.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/SystemPaths.h"
#include "support/HostTools.h"

namespace {

// A failed ASSERT_* stops the test even inside a helper function, where GoogleTest alone would only
// leave the helper and let the test go on with what the helper did not make (an empty list read
// past its end, a rig never connected).
class FatalFailureStopsTheTest : public ::testing::EmptyTestEventListener {
    void OnTestPartResult(const ::testing::TestPartResult& result) override {
        if (result.fatally_failed()) throw ::testing::AssertionException(result);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef _WIN32
    // Wine's Windows folder holds no font files: the tests, and the programs they start, use the
    // host's sans-serif faces, the ones the Linux build's tests get for every family they name.
    QTemporaryDir fonts;
    if (dravik::test::underWine() && qEnvironmentVariableIsEmpty("QT_QPA_FONTDIR") && fonts.isValid()) {
        const QDir host(QStringLiteral("Z:/usr/share/fonts/truetype/dejavu"));
        for (const QString& face :
             host.entryList({QStringLiteral("DejaVuSans.ttf"), QStringLiteral("DejaVuSans-*.ttf")}))
            QFile::copy(host.filePath(face), fonts.filePath(face));
        qputenv("QT_QPA_FONTDIR", QDir::toNativeSeparators(fonts.path()).toLocal8Bit());
    }
#endif
    dravik::prepareOffscreenFonts();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Last, so that the printer has reported the failure before the test is stopped.
    ::testing::UnitTest::GetInstance()->listeners().Append(new FatalFailureStopsTheTest);
    return RUN_ALL_TESTS();
}
