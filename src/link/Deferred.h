#pragma once
// Work that a control asks for runs from the event loop, after the control's own handling of the
// click has returned. A dialog opened inside a menu's click handling runs its event loop while the
// menu is still on the stack: a menu closed by that click, or rebuilt while the dialog is up (the
// product's menu when the adapter is unplugged), can be freed under its own feet, and the program
// dies when the dialog closes. Every menu item, tool-bar action and button of the window reaches
// its operation through onActivated.

#include <QObject>
#include <functional>

namespace dravik {

// Runs work when the event loop next turns, in the order deferred, unless context is gone by then.
// The user-interface thread's only.
void deferToEventLoop(QObject* context, std::function<void()> work);

// Runs now what was deferred and has not run yet. For a caller that is no control's event handling
// itself (a script's click) and wants the work done before its next step.
void runDeferredWork();

// Every emission of sender's signal defers work (the signal's arguments are dropped).
template <typename Sender, typename Signal>
QMetaObject::Connection onActivated(Sender* sender, Signal signal, QObject* context, std::function<void()> work) {
    return QObject::connect(sender, signal, context,
                            [context, work = std::move(work)] { deferToEventLoop(context, work); });
}

}  // namespace dravik
