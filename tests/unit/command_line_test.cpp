/*
 * Tests parseCommandLine through a helper that supplies a fixed program path and captures what it
 * writes to standard output and standard error. Three tables cover the program's own options,
 * --record and --replay, and Qt's standard arguments. A last test checks the help text's wording.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>
#include <fstream>

#include "app/CommandLine.h"
#include "platform/SystemPaths.h"

namespace dravik {
namespace {

// The build passes the source folder in, and the default bench and demo script are expected under
// it.
const QString kSource = QStringLiteral(DRAVIK_SOURCE_DIR);

struct Parsed {
    CommandLineOptions options;
    QString out;
    QString err;
};

// Parses the arguments after the program's name; checks that err holds errContains, or is empty.
Parsed parse(const QStringList& args, const QString& errContains) {
    // out and err collect what the parser writes, for the checks here and in the tables.
    Parsed p;
    QTextStream outStream(&p.out);
    QTextStream errStream(&p.err);
    // The fixed program path plays the part of argv[0] and is not parsed as an option.
    p.options = parseCommandLine(QStringList{QStringLiteral("/opt/dravik/dravik")} + args, outStream, errStream);
    // An empty errContains requires no error text at all; otherwise a substring must appear.
    // Failures are EXPECTs, so the caller goes on checking the options.
    if (errContains.isEmpty())
        EXPECT_TRUE(p.err.isEmpty()) << p.err.toStdString();
    else
        EXPECT_TRUE(p.err.contains(errContains)) << p.err.toStdString();
    return p;
}

// One invocation per row: the expected exit decision and code, the resolved bench and script
// paths, and the text that must appear; an empty outContains requires empty output.
struct Case {
    QStringList args;  // after the program name
    bool exitNow;
    int exitCode;
    bool simulate;
    QString bench;
    QString script;
    bool demo;
    QString outContains;
    QString errContains;
};

TEST(CommandLine, OptionsTable) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The files are made for real so that the readability checks pass; the blank in the bench name
    // checks that a path with a space stays whole.
    const QString bench = dir.filePath(QStringLiteral("my bench.json"));
    const QString script = dir.filePath(QStringLiteral("run.txt"));
    std::ofstream(bench.toStdString()) << "{}";
    std::ofstream(script.toStdString()) << "quit\n";
    // The bench expected for a bare --simulate, and for --demo.
    const QString standard = kSource + QStringLiteral("/data/benches/standard.json");
    const QString demo = kSource + QStringLiteral("/data/scripts/demo.txt");
    // --version must print exactly this line, built from the build's version macros.
    const QString version = QStringLiteral("Dravik %1.%2.%3\n")
                                .arg(DRAVIK_VERSION_MAJOR)
                                .arg(DRAVIK_VERSION_MINOR)
                                .arg(DRAVIK_VERSION_PATCH);

    // Among the rows: the last --simulate wins, so a bare one after --simulate=file gives the
    // standard bench. --demo implies the standard bench and demo script unless they are given
    // explicitly. -h still prints help and exits 0. A single-dash -simulate is unknown. Stray
    // paths are ignored, but "--" makes the rest ignored too. "--simulate bench.json" runs without
    // the file and hints at the = form on err.
    const Case cases[] = {
        {{}, false, 0, false, {}, {}, false, {}, {}},
        {{"--simulate"}, false, 0, true, standard, {}, false, {}, {}},
        {{"--simulate=" + bench}, false, 0, true, bench, {}, false, {}, {}},
        {{"--simulate=" + bench, "--simulate"}, false, 0, true, standard, {}, false, {}, {}},
        {{"--script", script}, false, 0, false, {}, script, false, {}, {}},
        {{"--script=" + script, "--simulate"}, false, 0, true, standard, script, false, {}, {}},
        {{"--demo"}, false, 0, true, standard, demo, true, {}, {}},
        {{"--demo", "--script", script, "--simulate=" + bench}, false, 0, true, bench, script, true, {}, {}},
        {{"--version"}, true, 0, false, {}, {}, false, version, {}},
        {{"-v"}, true, 0, false, {}, {}, false, version, {}},
        {{"--help"}, true, 0, false, {}, {}, false, "--script <FILE>", {}},
        {{"-h", "--simulate"}, true, 0, false, {}, {}, false, "--simulate", {}},
        {{"--bogus"}, true, 2, false, {}, {}, false, {}, "dravik: unknown option 'bogus'\nTry --help.\n"},
        {{"-simulate"}, true, 2, false, {}, {}, false, {}, "dravik: unknown option"},
        {{"--script"}, true, 2, false, {}, {}, false, {}, "dravik: missing value after '--script'"},
        {{"--script", dir.filePath("absent.txt")},
         true,
         2,
         false,
         {},
         {},
         false,
         {},
         "dravik: cannot read the script"},
        {{"--simulate="}, true, 2, false, {}, {}, false, {}, "dravik: '--simulate=' needs a bench file"},
        {{"--simulate=/nonexistent/bench.json"},
         true,
         2,
         false,
         {},
         {},
         false,
         {},
         "dravik: cannot read the bench file"},
        // Other arguments are ignored: "Open with" passes a file's path; the options around it work.
        {{"some-file.bkd"}, false, 0, false, {}, {}, false, {}, {}},
        {{"C:\\Tov_Dravik\\car 1.bkd", "--simulate"}, false, 0, true, standard, {}, false, {}, {}},
        {{"--", "--demo"}, false, 0, false, {}, {}, false, {}, {}},
        {{"--bogus", "some-file.bkd"}, true, 2, false, {}, {}, false, {}, "dravik: unknown option 'bogus'"},
        {{"--simulate", "bench.json"}, false, 0, true, standard, {}, false, {}, "--simulate=bench.json"},
    };
    for (const Case& c : cases) {
        // Each failure is labelled with its row's arguments joined by blanks.
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const Parsed p = parse(c.args, c.errContains);
        const CommandLineOptions& o = p.options;
        const QString& out = p.out;
        EXPECT_EQ(o.exitNow, c.exitNow);
        EXPECT_EQ(o.exitCode, c.exitCode);
        EXPECT_EQ(o.simulate, c.simulate);
        EXPECT_EQ(o.benchPath, c.bench);
        EXPECT_EQ(o.scriptPath, c.script);
        EXPECT_EQ(o.demo, c.demo);
        // Rows that exit on an error must leave standard output empty.
        if (c.outContains.isEmpty())
            EXPECT_TRUE(out.isEmpty()) << out.toStdString();
        else
            EXPECT_TRUE(out.contains(c.outContains)) << out.toStdString();
    }
}

// --record and --replay take a file each; a replay with --simulate replays instead of the bench.
TEST(CommandLine, RecordAndReplay) {
    QTemporaryDir dir;
    // The blank in the name checks paths with spaces; the file exists so --replay can read it.
    const QString recording = dir.filePath(QStringLiteral("car 1.jsonl"));
    std::ofstream(recording.toStdString()) << "{}";
    struct RecordCase {
        QStringList args;
        // A non-negative exitCode marks a row the parser refuses; only rows that run have their
        // paths checked.
        int exitCode;  // -1: runs
        QString record;
        QString replay;
        QString errContains;
    };
    // Record and replay may be combined. A replay with --simulate runs but warns that the bench
    // goes unused. A folder counts as an unreadable recording. An empty --record= has its own
    // message, distinct from a missing value.
    const RecordCase cases[] = {
        {{"--record", recording}, -1, recording, {}, {}},
        {{"--record=" + dir.filePath("new.jsonl"), "--replay", recording}, -1, dir.filePath("new.jsonl"), recording, {}},
        {{"--replay", recording, "--simulate"}, -1, {}, recording, "the simulated bench is not used"},
        {{"--replay", dir.filePath("absent.jsonl")}, 2, {}, {}, "cannot read the recording"},
        {{"--replay", dir.path()}, 2, {}, {}, "cannot read the recording"},
        {{"--record"}, 2, {}, {}, "dravik: missing value after '--record'\nTry --help.\n"},
        {{"--record="}, 2, {}, {}, "dravik: '--record' needs a file\nTry --help.\n"},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const CommandLineOptions o = parse(c.args, c.errContains).options;
        EXPECT_EQ(o.exitNow, c.exitCode >= 0);
        if (c.exitCode >= 0) EXPECT_EQ(o.exitCode, c.exitCode);
        if (c.exitCode < 0) {
            EXPECT_EQ(o.recordPath, c.record);
            EXPECT_EQ(o.replayPath, c.replay);
        }
    }
}

// Qt's standard arguments are left to QApplication, with their values: none is refused, none of
// their values is read as one of ours. The program's own unknown options are still refused.
TEST(CommandLine, QtStandardArgumentsAreHandedToQt) {
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("run.txt"));
    std::ofstream(script.toStdString()) << "quit\n";
    struct QtCase {
        QStringList args;
        QStringList toolkit;      // handed to Qt
        bool windowSystemChosen;  // Qt finds the window system by them
        QString scriptPath;
        QString errContains;      // empty: runs
    };
    // A value after a Qt option goes to Qt with it, even "--script". -reverse takes none, so a
    // following path is not Qt's. -style=fusion is accepted but -platform=offscreen and -reverse=1
    // are not. A misspelled single-dash word is reported letter by letter. Only -platform,
    // --platform and -display choose the window system. Our own options keep working on either
    // side of Qt's.
    const QtCase cases[] = {
        {{"-platform", "windows:fontengine=freetype"}, {"-platform", "windows:fontengine=freetype"}, true, {}, {}},
        {{"--platform", "offscreen"}, {"--platform", "offscreen"}, true, {}, {}},
        {{"-display", ":1"}, {"-display", ":1"}, true, {}, {}},
        {{"-style", "fusion"}, {"-style", "fusion"}, false, {}, {}},
        {{"-style=fusion", "--style=windows"}, {"-style=fusion", "--style=windows"}, false, {}, {}},
        {{"-stylesheet", "look.qss", "-stylesheet=look.qss"}, {"-stylesheet", "look.qss", "-stylesheet=look.qss"}, false, {}, {}},
        {{"-reverse", "some-file.bkd"}, {"-reverse"}, false, {}, {}},
        {{"-widgetcount", "-testability"}, {"-widgetcount", "-testability"}, false, {}, {}},
        {{"-qwindowgeometry", "640x480+10+10", "-geometry", "640x480"},
         {"-qwindowgeometry", "640x480+10+10", "-geometry", "640x480"}, false, {}, {}},
        {{"-platformpluginpath", "/opt/qt", "-platformtheme", "gtk3", "-plugin", "evdevtouch"},
         {"-platformpluginpath", "/opt/qt", "-platformtheme", "gtk3", "-plugin", "evdevtouch"}, false, {}, {}},
        {{"-session", "1a2b", "-qmljsdebugger=port:1234"}, {"-session", "1a2b", "-qmljsdebugger=port:1234"}, false, {}, {}},
        // A value that looks like one of ours is still Qt's.
        {{"-qwindowtitle", "--script"}, {"-qwindowtitle", "--script"}, false, {}, {}},
        {{"--script", script, "-platform", "offscreen", "-reverse"}, {"-platform", "offscreen", "-reverse"}, true, script, {}},
        {{"-platform", "offscreen", "--script", script}, {"-platform", "offscreen"}, true, script, {}},
        // Refused: a value missing, or a form Qt does not take.
        {{"-platform"}, {}, false, {}, "dravik: '-platform' needs a value\nTry --help.\n"},
        {{"--script", script, "-style"}, {}, false, {}, "dravik: '-style' needs a value"},
        {{"-platform=offscreen"}, {}, false, {}, "dravik: unknown option"},
        {{"-reverse=1"}, {}, false, {}, "dravik: unknown option"},
        {{"-platfrom", "offscreen"}, {}, false, {}, "dravik: unknown options: p, l, a, t, f, r, o, m\nTry --help.\n"},
        {{"-platform", "offscreen", "--bogus"}, {}, false, {}, "dravik: unknown option 'bogus'\nTry --help.\n"},
    };
    for (const QtCase& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const CommandLineOptions o = parse(c.args, c.errContains).options;
        // A refused row must exit at once with code 2; any other must run with code 0.
        const bool refused = !c.errContains.isEmpty();
        EXPECT_EQ(o.exitNow, refused);
        EXPECT_EQ(o.exitCode, refused ? 2 : 0);
        if (refused) continue;
        EXPECT_EQ(o.toolkitArguments, c.toolkit);
        EXPECT_EQ(o.windowSystemChosen, c.windowSystemChosen);
        EXPECT_EQ(o.scriptPath, c.scriptPath);
        // No row here asks for the simulated bench, so Qt's arguments must never switch it on.
        EXPECT_FALSE(o.simulate);
    }
}

// The help names the program as it is typed and points at the documentation where the package puts it.
TEST(CommandLine, HelpNamesTheProgramAndTheInstalledDocumentation) {
    const Parsed p = parse({QStringLiteral("--help")}, {});
    // The usage line names the program as typed, not the full path given to the parser.
    EXPECT_TRUE(p.out.startsWith(QStringLiteral("Usage: dravik [options]\n"))) << p.out.toStdString();
    // The help wraps its lines: compared with single blanks.
    EXPECT_TRUE(p.out.simplified().contains(QStringLiteral("recording.md in ") + documentationFolderText()))
        << p.out.toStdString();
    // The help must not point into a source tree's docs folder.
    EXPECT_FALSE(p.out.contains(QStringLiteral("docs/"))) << p.out.toStdString();
    EXPECT_TRUE(p.out.simplified().contains(QStringLiteral("Qt's standard arguments are accepted and handed to Qt: "
                                                           "-platform, -platformpluginpath,")))
        << p.out.toStdString();
    // Checked on the raw text, where the list keeps its comma after -stylesheet.
    EXPECT_TRUE(p.out.contains(QStringLiteral("-stylesheet,"))) << p.out.toStdString();
}

}  // namespace
}  // namespace dravik
