/*
 * Finds shipped files and the product database by trying a fixed list of folders in order.
 * shippedDataFolders builds the list for shipped files: the installed data folder, then the source
 * tree's data found through the note beside the program, then the program's own folder.
 * locateShippedFile takes the first hit from that list. findProductDatabase walks its own list and
 * records every folder it tries, and missingDatabaseText turns that record into the start-up
 * message.
 */
#include "app/InstallPaths.h"

#include <QDir>
#include <QFileInfo>

#include "database/ProductDatabase.h"
#include "platform/FileAccess.h"
#include "platform/SystemPaths.h"

namespace dravik {

namespace {

QString databaseIn(const QString& folder) {
    return QDir(folder).filePath(QString::fromLatin1(kProductDatabaseFileName));
}

// A program run from its build folder finds the source tree's data through the note the build
// leaves beside it. An installed program has no such note, so it holds and probes no folder of the
// machine that built it.
QString sourceTreeData(const QString& exeDir) {
    // The note is read with a 4096-byte cap, and any failure reported by readRegularFile means no
    // source tree; trimming drops the line's trailing newline.
    const FileContent note = readRegularFile(QDir(exeDir).filePath(QString::fromLatin1(kSourceFolderNote)), 4096);
    if (!note.ok) return {};
    const QString folder = QString::fromUtf8(note.bytes).trimmed();
    // An empty or relative folder is refused, so a note can never resolve against the current
    // folder.
    if (folder.isEmpty() || QDir::isRelativePath(folder)) return {};
    return QDir(folder).filePath(QStringLiteral("data"));
}

}  // namespace

QStringList shippedDataFolders(const QString& exeDir) {
    QStringList folders{installedDataFolder(exeDir)};
    if (const QString tree = sourceTreeData(exeDir); !tree.isEmpty()) folders.append(tree);
    folders.append(QDir::cleanPath(exeDir));
    return folders;
}

QString locateShippedFile(const QString& relative, const QString& exeDir) {
    const QStringList folders = shippedDataFolders(exeDir);
    for (const QString& folder : folders) {
        const QString candidate = QDir(folder).filePath(relative);
        if (QFileInfo::exists(candidate)) return candidate;
    }
    // The list always holds the installed data folder first, so constFirst has an element even
    // when nothing exists.
    return QDir(folders.constFirst()).filePath(relative);
}

DatabaseLookup findProductDatabase(const QString& startFolder, const QString& exeDir) {
    DatabaseLookup lookup;
    for (const QString& folder :
         {QDir::cleanPath(startFolder), QDir::cleanPath(exeDir), installedDataFolder(exeDir)}) {
        // Folders are compared after cleanPath, so starting in the program's own folder tries and
        // lists that folder once, not twice.
        if (lookup.looked.contains(folder)) continue;
        lookup.looked.append(folder);
        // isFile makes a directory that happens to carry the database's name not count as found.
        if (QFileInfo(databaseIn(folder)).isFile()) {
            lookup.folder = folder;
            break;
        }
    }
    return lookup;
}

QString missingDatabaseText(const DatabaseLookup& lookup) {
    QString text = QStringLiteral("Cannot find the product database %1. Looked in:")
                       .arg(QString::fromLatin1(kProductDatabaseFileName));
    for (const QString& folder : lookup.looked)
        text += QStringLiteral("\n  ") + QDir::toNativeSeparators(folder);
    text +=
        QStringLiteral("\nStart the program in the folder that holds the database, or install the package.");
    return text;
}

}  // namespace dravik
