/*
 * Turns adapter failures into a pair of texts: a short one for the interface field and a log line
 * ending in CRLF. The connection code puts the first in its status field and appends the second to
 * the log.
 */
#include "connection/AdapterProblems.h"

#include "link/InterfaceLibrary.h"

namespace dravik {

// Each listed open result has its own advice; any other value falls to the general text.
AdapterProblem adapterOpenProblem(int openResult) {
    switch (openResult) {
        case kOpenNoPermission:
            return {QStringLiteral("Adapter found, but no permission to open it."),
                    QStringLiteral("Cannot open the adapter: permission denied. Fix: install the udev rule "
                                   "70-dravik.rules (the package does; from the sources: sudo cp "
                                   "data/udev/70-dravik.rules /etc/udev/rules.d/ && sudo udevadm control "
                                   "--reload-rules), then unplug and replug the adapter.\r\n")};
        case kOpenInUseByDravik:
            return {QStringLiteral("The adapter is in use by another Dravik window."),
                    QStringLiteral("The adapter is in use by another Dravik window. Work in that window, or "
                                   "close it and connect again here.\r\n")};
        case kOpenHeldElsewhere:
            return {QStringLiteral("The adapter is in use by another program."),
                    QStringLiteral("Cannot open the adapter: another program holds it. Close that program, "
                                   "then connect again.\r\n")};
        case kOpenNoDevice:
            return {QStringLiteral("No adapter found."),
                    QStringLiteral("Cannot open the adapter: it is not plugged in. Plug it in.\r\n")};
        default:
            return {QStringLiteral("Adapter found, but it cannot be opened."),
                    QStringLiteral("Cannot open the adapter: the system refused it. Close any other program "
                                   "using it, then unplug and replug the adapter.\r\n")};
    }
}

// For an adapter that opened but let its identification time out.
AdapterProblem adapterSilentProblem() {
    return {
        QStringLiteral("Adapter not answering."),
        QStringLiteral("The adapter does not answer its identification. Unplug and replug the adapter.\r\n")};
}

// For a device count that drops to zero while a panel operation runs.
AdapterProblem adapterGoneProblem() {
    return {QStringLiteral("Adapter unplugged: the operation was stopped."),
            QStringLiteral("The adapter was unplugged in the middle of an operation, which was stopped. Plug the "
                           "adapter in and start the operation again.\r\n")};
}

}  // namespace dravik
