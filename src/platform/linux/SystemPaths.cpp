/*
 * Answers, for Linux, where the program's folders are and how it was started. Data goes under the
 * home folder, and shipped files sit two levels up from the executable, so "/usr/bin" gives
 * "/usr/share/dravik". The first argument becomes the executable's canonical path, read through
 * /proc/self/exe.
 */
#include "platform/SystemPaths.h"
#include "platform/AdapterHold.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace dravik {

QString defaultMainDataFolder() { return QDir::home().filePath(QStringLiteral("Tov_Dravik")); }

QString installedDataFolder(const QString& exeDir) {
    return QDir::cleanPath(exeDir + QStringLiteral("/../share/dravik"));
}

QString documentationFolderText() { return QStringLiteral("/usr/share/doc/dravik"); }

QStringList systemArguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (!self.isEmpty() && !arguments.isEmpty()) arguments[0] = self;
    return arguments;
}

void prepareOffscreenFonts() {}

bool windowSystemAlwaysPresent() { return false; }

QString adapterHoldFolder() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Qt returns an empty runtime location when it finds none, and the temporary folder is used
    // then.
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

}  // namespace dravik
