/*
 * Holds the process-wide write step hook and the shared reasons for a refused read. The hook lives
 * in an atomic pointer, so each store and load is atomic; writeStepFault gives 0 while none is
 * set.
 */
#include "platform/FileAccess.h"

#include <atomic>

#include "platform/WriteSteps.h"

namespace dravik {

namespace {
std::atomic<WriteStepHook> writeHook{nullptr};
}  // namespace

void setWriteStepHook(WriteStepHook hook) { writeHook.store(hook); }

int writeStepFault(WriteStep step) {
    const WriteStepHook hook = writeHook.load();
    return hook != nullptr ? hook(step) : 0;
}

const QString kNotAFileReason = QStringLiteral("it is not a file");

QString tooLargeReason(qint64 maxBytes) { return QStringLiteral("it is larger than %1 bytes").arg(maxBytes); }

// Only error and tooLarge are set, so callers can tell a size refusal from other failures.
FileContent tooLargeContent(qint64 maxBytes) {
    FileContent out;
    out.error = tooLargeReason(maxBytes);
    out.tooLarge = true;
    return out;
}

}  // namespace dravik
