/*
 * Starts the program: reads the command line, prepares the window system, opens the backend and
 * puts a recording library in front of it, finds the product database, then builds the download
 * window, its session recording and, on request, a script runner before entering the event loop.
 * The clock, the recording library and the window are locals of main and are handed by reference
 * to the objects built after them, so they live until the loop has returned. After the loop the
 * script runner is detached from the window, a replay may replace the exit code, and recording is
 * stopped.
 */
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "app/Backend.h"
#include "app/CommandLine.h"
#include "app/DataFolder.h"
#include "app/DownloadView.h"
#include "app/InstallPaths.h"
#include "app/SessionRecording.h"
#include "database/ProductDatabase.h"
#include "script/ScriptRunner.h"
#include "link/Clock.h"
#include "link/RecordingLibrary.h"
#include "link/SimulatedInterfaceLibrary.h"
#include "platform/StandardStreams.h"
#include "platform/SystemPaths.h"

using namespace dravik;

int main(int argc, char** argv) {
    // The options are read before any window system starts: help, version and a bad command line
    // work without a display.
    connectStandardStreams();
    const CommandLineOptions options = parseCommandLine(programArguments(argc, argv));
    // When the parser has already given its answer, its code is returned before any QApplication
    // exists.
    if (options.exitNow) return options.exitCode;
    {
        QTextStream err(stderr);
        // Exit code 2 is used for every start-up failure in main.
        if (!prepareWindowSystem(options, err)) return 2;
    }
    prepareOffscreenFonts();
    QApplication app(argc, argv);

    RealClock clock;
    QString backendError;
    // On failure the backend leaves its reason in backendError, which is printed as one line.
    std::optional<Backend> backend = openBackend(options, clock, &backendError);
    if (!backend) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(backendError));
        return 2;
    }
    // Either pointer may be null; they decide below which script hooks are real.
    SimulatedInterfaceLibrary* bench = backend->bench;
    ReplayInterfaceLibrary* replay = backend->replay;
    const QString backendName = backend->name;
    // Every exchange passes the recorder, so that a recording can begin at any time.
    RecordingLibrary lib(clock, *backend->library);

    const QString exeDir = QCoreApplication::applicationDirPath();
    // Looked up from the current folder and the executable's folder; the result may be "not
    // found".
    const DatabaseLookup database = findProductDatabase(QDir::currentPath(), exeDir);
    // When no database was found, the name still points into the current folder, so recording
    // headers and the session recording always get a path.
    const auto databaseFile = [&database] {
        return QDir(database.found() ? database.folder : QDir::currentPath())
            .filePath(QString::fromLatin1(kProductDatabaseFileName));
    };
    // Taken once, bounded however large the database (databaseIdentity).
    const QString databaseId = options.recordPath.isEmpty() && replay == nullptr
                                   ? kNoDatabaseIdentity
                                   : databaseIdentity(databaseFile());
    // The database identity is only computed when recording or replaying; otherwise the
    // placeholder identity is used. A recording that cannot start ends the program before any
    // window opens.
    if (!options.recordPath.isEmpty()) {
        QString error;
        if (!lib.start(options.recordPath,
                       recordingHeader(backendName, databaseId, QStringLiteral("program")), &error)) {
            std::fprintf(stderr, "dravik: cannot record into %s: %s\n", qUtf8Printable(options.recordPath),
                         qUtf8Printable(error));
            return 2;
        }
    }
    // The window shares the clock and sends every exchange through the recording library.
    DownloadView window(clock, lib);
    if (database.found()) window.setDatabaseFolder(database.folder);
    if (options.demo) window.setProtocolsFolder(locateShippedFile(QStringLiteral("protocols"), exeDir));
    // The window fills three of the session recording's roles. The recording also gets the backend
    // name, the database-file function and the replay path so it can write its own headers.
    SessionRecording recording({lib, window.ui().recordSessionToolStripMenuItem,
                                window.ui().stopRecordingToolStripMenuItem, window.ui().StatusLabel_recording,
                                window, window, window, backendName, databaseFile,
                                [] { return mainDataFolder(); }, options.replayPath});
    window.setSessionRecording(&recording);
    if (replay != nullptr) watchReplay(*replay, window, databaseId);
    // Declared outside the script branch so the runner lives through the event loop.
    std::unique_ptr<ScriptRunner> runner;
    const QString script = options.scriptPath;
    if (!script.isEmpty()) {
        ScriptHooks hooks;
        hooks.logText = [&window] { return window.logText(); };
        hooks.logGeneration = [&window] { return window.logGeneration(); };
        // The script waits while a panel operation runs.
        hooks.busy = [&window] { return window.controller().handler().panelOperationRunning(); };
        if (bench != nullptr) {
            hooks.setPlugged = [bench](bool on) { bench->setPlugged(on); };
            // A relative bench file is looked for beside the bench the run started with.
            hooks.switchBench = [bench, first = options.benchPath](const QString& file) -> QString {
                QString path = file;
                // A relative name that exists from the current folder is used as given. Example:
                // "b.json" missing there, with the run started on "/x/a.json", becomes
                // "/x/b.json".
                if (QFileInfo(path).isRelative() && !QFileInfo::exists(path))
                    path = QFileInfo(first).dir().filePath(file);
                QString error;
                auto next = loadBench(path, error);
                // An empty string tells the script the switch worked; otherwise the path and
                // reason are returned.
                if (!next) return path + QStringLiteral(": ") + error;
                bench->replaceBench(std::move(*next));
                return QString();
            };
        } else if (replay != nullptr) {
            // The recording plays the plug events and bench changes of the run it recorded.
            hooks.setPlugged = [](bool) {};
            // With neither a bench nor a replay, both hooks stay unset.
            hooks.switchBench = [](const QString&) { return QString(); };
        }
        runner = std::make_unique<ScriptRunner>(&window, hooks);
        window.setScriptRunner(runner.get());
        // The script's result code becomes the event loop's exit code.
        QObject::connect(runner.get(), &ScriptRunner::finished, &app, [](int code) { QCoreApplication::exit(code); });
    }
    window.show();
    if (!database.found()) {
        // Said at once; the adapter can still be connected, and the first product operation ends
        // the program as any failing database does.
        const QString text = missingDatabaseText(database);
        std::fprintf(stderr, "%s\n", qUtf8Printable(text));
        // Deferred until the event loop runs, so the message box opens over a window that is
        // already shown. The log gets CRLF line ends, one added after the last line.
        QTimer::singleShot(0, &window, [&window, text] {
            window.appendLog(QString(text).replace(u'\n', QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
            window.message(text, QStringLiteral("Product database"), Dialogs::Buttons::Ok,
                           Dialogs::Icon::Error);
        });
    }
    if (runner) runner->startFile(script);
    int code = app.exec();
    // The runner is destroyed before the window, so the window must not keep its pointer.
    window.setScriptRunner(nullptr);
    // A replay may turn the run's code into its own verdict.
    if (replay != nullptr) code = replayExitCode(*replay, code);
    // Ends any recording before the backend and window are destroyed.
    lib.stop();
    return code;
}
