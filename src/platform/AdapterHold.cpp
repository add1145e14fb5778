#include "platform/AdapterHold.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLockFile>

namespace dravik {

AdapterHold::AdapterHold(std::unique_ptr<QLockFile> lock) : lock_(std::move(lock)) {}

AdapterHold::~AdapterHold() = default;

std::unique_ptr<AdapterHold> AdapterHold::take(const std::string& devicePath, const QString& folder) {
    const QString where = folder.isEmpty() ? adapterHoldFolder() : folder;
    // The system's device path is no file name (backslashes, braces, '#' on Windows): its hash is.
    const QByteArray key =
        QCryptographicHash::hash(QByteArray::fromStdString(devicePath), QCryptographicHash::Sha256).toHex().left(24);
    auto lock = std::make_unique<QLockFile>(QDir(where).filePath(QStringLiteral("dravik-adapter-%1.lock")
                                                                     .arg(QString::fromLatin1(key))));
    // Held for as long as the program has the adapter: never taken for stale while its program
    // lives, however long that is.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError) return nullptr;
        // No lock file can be made there (a read-only or missing folder): that costs the guard,
        // never the adapter.
        lock.reset();
    }
    return std::unique_ptr<AdapterHold>(new AdapterHold(std::move(lock)));
}

}  // namespace dravik
