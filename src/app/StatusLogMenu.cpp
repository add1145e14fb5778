/*
 * Gives a status-log box a context menu: the box's standard edit menu plus a "Save log…" action.
 * The action asks for a path through the hooks and writes the text that the logText hook returns.
 * It reports a failure through failed and log, or a success through saved; every hook is optional
 * and an absent one is skipped. installStatusLogMenu builds the action once and a fresh menu on
 * each right-click.
 */
#include "app/StatusLogMenu.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <memory>

#include "app/DataFolder.h"
#include "link/Deferred.h"
#include "platform/FileAccess.h"

namespace dravik {

// The text is written as UTF-8; writeFileSafely gives an empty reason on success, and error is
// left untouched then.
bool saveLogFile(const QString& path, const QString& text, QString* error) {
    const QString reason = writeFileSafely(path, text.toUtf8());
    if (reason.isEmpty()) return true;
    if (error != nullptr) *error = reason;
    return false;
}

QAction* makeSaveLogAction(QPlainTextEdit* box, StatusLogMenuHooks hooks) {
    auto* save = new QAction(QStringLiteral("Save log…"), box);
    save->setObjectName(QStringLiteral("saveLogMenuItem"));
    // The hooks are copied into the handler, and the box is its context, so the handler goes with
    // the box.
    onActivated(save, &QAction::triggered, box, [hooks] {
        const QString path = hooks.askPath ? hooks.askPath() : QString();
        // No askPath hook, or an empty answer such as a cancelled dialog, writes nothing and
        // reports nothing.
        if (path.isEmpty()) return;
        QString error;
        if (!saveLogFile(path, hooks.logText ? hooks.logText() : QString(), &error)) {
            if (hooks.failed) hooks.failed(QStringLiteral("Cannot save the log to %1: %2").arg(displayPath(path), error));
            if (hooks.log) hooks.log(QStringLiteral("Log not saved: %1: %2\r\n").arg(displayPath(path), error));
        } else if (hooks.saved) {
            hooks.saved(path);
        }
    });
    return save;
}

QMenu* makeStatusLogMenu(QPlainTextEdit* box, QAction* save, QWidget* parent) {
    QMenu* menu = box->createStandardContextMenu();
    // The standard menu comes back without a parent; reparenting it under parent with its own
    // window flags keeps it a popup while parent owns it.
    menu->setParent(parent, menu->windowFlags());
    menu->setObjectName(QStringLiteral("statusLogMenu"));
    menu->addSeparator();
    menu->addAction(save);
    return menu;
}

void installStatusLogMenu(QPlainTextEdit* box, StatusLogMenuHooks hooks) {
    QAction* save = makeSaveLogAction(box, std::move(hooks));
    box->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu shown last lives until the next one is asked for (or the box goes): freed from the
    // box's own request, never while the menu itself handles a click.
    auto shown = std::make_shared<QPointer<QMenu>>();
    QObject::connect(box, &QWidget::customContextMenuRequested, box, [box, save, shown](const QPoint& at) {
        // The previous menu goes by deleteLater, so a menu still finishing its own click is not
        // freed under it.
        if (*shown != nullptr) (*shown)->deleteLater();
        *shown = makeStatusLogMenu(box, save, box);
        (*shown)->popup(box->viewport()->mapToGlobal(at));
    });
}

}  // namespace dravik
