#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include "app/DownloadView.h"
#include "app/StatusLogMenu.h"
#include "link/Clock.h"
#include "link/Deferred.h"
#include "link/SimulatedInterfaceLibrary.h"
#include "script/ScriptControls.h"
#include "support/SystemReasons.h"

namespace dravik {
namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

const QString kLog =
    QStringLiteral("TX command: INTERFACE IDENTIFICATION. Data: 1.f1.\r\nRx: OK. Data: 1.\r\nCaffè\r\n");

TEST(StatusLogMenu, OffersCopySelectAllAndSaveLog) {
    QPlainTextEdit box;
    box.setReadOnly(true);
    QAction* save = makeSaveLogAction(&box, {});
    std::unique_ptr<QMenu> menu(makeStatusLogMenu(&box, save, nullptr));
    QStringList captions;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) captions << scripting::plainCaption(a->text());
    EXPECT_TRUE(captions.contains("Copy")) << captions.join(", ").toStdString();
    EXPECT_TRUE(captions.contains("Select All")) << captions.join(", ").toStdString();
    EXPECT_EQ(captions.last(), QStringLiteral("Save log…"));
}

// Saving writes the log as shown, byte for byte; cancelling writes nothing; a failed save says why,
// in a box and in the status log, and leaves the earlier file whole.
TEST(StatusLogMenu, SaveLogWritesPlainTextOrSaysWhyNot) {
    QTemporaryDir dir;
    const QString target = dir.filePath("log.txt");
    QString askedPath;
    QStringList failures;
    QString logged;
    QPlainTextEdit box;
    const StatusLogMenuHooks hooks{[] { return kLog; },
                                   [&] { return askedPath; },
                                   [&](const QString& why) { failures << why; },
                                   {},
                                   [&](const QString& line) { logged += line; }};
    installStatusLogMenu(&box, hooks);
    // Reachable by name, as a scripted run finds it.
    auto save = [&] {
        box.findChild<QAction*>("saveLogMenuItem")->trigger();
        runDeferredWork();
    };

    askedPath.clear();  // cancelled
    save();
    EXPECT_FALSE(QFile::exists(target));

    askedPath = target;
    save();
    EXPECT_EQ(readAll(target), kLog.toUtf8());
    EXPECT_TRUE(failures.isEmpty());

    askedPath = dir.filePath("no such folder/log.txt");
    save();
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures[0],
              QStringLiteral("Cannot save the log to %1: %2").arg(QDir::toNativeSeparators(askedPath), dravik::test::kNoFolderReason));
    EXPECT_EQ(logged, QStringLiteral("Log not saved: %1: %2\r\n").arg(QDir::toNativeSeparators(askedPath), dravik::test::kNoFolderReason));

    // Overwriting replaces the whole file, shorter text included.
    QString error;
    ASSERT_TRUE(saveLogFile(target, QStringLiteral("short\r\n"), &error)) << error.toStdString();
    EXPECT_EQ(readAll(target), QByteArray("short\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"log.txt"});  // no temporary left
}

}  // namespace
}  // namespace dravik

namespace dravik {
namespace {

// A right click on the status log, "Save log…" clicked in the menu as a mouse does, and the file
// dialog (the window's own, not a script's) answered while it is up. The dialog must never run
// inside the menu's handling of the click: a menu freed while its dialog is up (as a system's own
// dialog loop can do) would be used after it is gone once the dialog returns.
TEST(StatusLogMenu, SaveLogFromTheMenuRunsItsDialogOutsideTheMenu) {
    QTemporaryDir dir;
    qputenv("DRAVIK_DATA_DIR", dir.path().toLocal8Bit());
    RealClock clock;
    SimulatedInterfaceLibrary lib(clock, sim::BenchConfig{});
    DownloadView view(clock, lib);
    view.show();
    view.appendLog(kLog);
    QPlainTextEdit* box = view.ui().statusBox_car;
    QAction* save = view.findChild<QAction*>("saveLogMenuItem");
    ASSERT_NE(save, nullptr);
    // Connected after the window's own handler: runs when the click's handling is over.
    bool clickHandled = false;
    QObject::connect(save, &QAction::triggered, [&] { clickHandled = true; });

    QPointer<QMenu> clicked;
    QString target;
    int dialogsInsideTheClick = 0;
    int dialogsAnswered = 0;
    // Answers each file dialog as a person would, again on every tick until it closes (a busy
    // machine may not take the first answer); one that never closes is cancelled, so the test
    // fails instead of waiting for ever.
    QPointer<QFileDialog> answering;
    QElapsedTimer shownFor;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        // The window's own start-up may put up a notice (the data folders made) meanwhile.
        if (dialog == nullptr && qobject_cast<QDialog*>(modal) != nullptr && modal->isVisible())
            QMetaObject::invokeMethod(modal, "accept", Qt::QueuedConnection);
        if (dialog == nullptr || !dialog->isVisible()) return;
        if (dialog != answering) {
            answering = dialog;
            shownFor.start();
            ++dialogsAnswered;
            if (!clickHandled) ++dialogsInsideTheClick;
            delete clicked.data();  // the menu goes while its dialog is up
        }
        if (shownFor.elapsed() > 10000) {
            ADD_FAILURE() << "the file dialog did not take its answer";
            QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
            return;
        }
        dialog->selectFile(target);
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    answer.start(5);

    constexpr int kSaves = 25;
    for (int i = 0; i < kSaves; ++i) {
        target = dir.filePath(QStringLiteral("log %1.txt").arg(i));
        clickHandled = false;
        QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(5, 5), box->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(box, &request);
        clicked = nullptr;
        for (QMenu* menu : box->findChildren<QMenu*>(QStringLiteral("statusLogMenu")))
            if (menu->isVisible()) clicked = menu;
        ASSERT_NE(clicked, nullptr) << "save " << i;
        const QPointF at = clicked->actionGeometry(save).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, clicked->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, clicked->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(clicked, &press);
        QCoreApplication::sendEvent(clicked, &release);
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(target) && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_EQ(readAll(target), view.logText().toUtf8()) << "save " << i;
    }
    EXPECT_EQ(dialogsAnswered, kSaves);
    EXPECT_EQ(dialogsInsideTheClick, 0);
    qunsetenv("DRAVIK_DATA_DIR");
}

}  // namespace
}  // namespace dravik
