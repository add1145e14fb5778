#include "link/Deferred.h"

#include <QCoreApplication>
#include <QPointer>
#include <deque>

namespace dravik {

namespace {

struct Pending {
    QPointer<QObject> context;
    std::function<void()> work;
};

std::deque<Pending>& pending() {
    static std::deque<Pending> queue;
    return queue;
}

// One run of the queue is posted at a time; work deferred meanwhile joins it.
bool runPosted = false;

}  // namespace

void deferToEventLoop(QObject* context, std::function<void()> work) {
    pending().push_back({context, std::move(work)});
    if (runPosted) return;
    runPosted = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            runPosted = false;
            runDeferredWork();
        },
        Qt::QueuedConnection);
}

void runDeferredWork() {
    // Taken off the queue before it runs: work that opens a dialog may come back here from the
    // dialog's event loop, and each piece runs once.
    while (!pending().empty()) {
        Pending next = std::move(pending().front());
        pending().pop_front();
        if (next.context != nullptr && next.work) next.work();
    }
}

}  // namespace dravik
