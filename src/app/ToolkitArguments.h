#pragma once
// Qt's standard arguments (-platform, -style, -reverse and the like): every Qt program accepts
// them, and QApplication takes them out of the command line itself. The program's own parsing
// only has to know them, so that it neither refuses them nor reads their values as its own.

#include <QString>
#include <QStringList>

namespace dravik {

struct ToolkitArgument {
    qsizetype length = 0;  // arguments it spans: 0 not one of Qt's, 1 alone or NAME=VALUE, 2 with its value
    bool valueMissing = false;  // a NAME that takes a value, given last
    bool choosesWindowSystem = false;  // -platform or -display: Qt finds the window system by it
};

// The argument at index i, read as Qt reads it: one or two leading dashes, then the name.
ToolkitArgument toolkitArgumentAt(const QStringList& arguments, qsizetype i);

// The help's paragraph on Qt's arguments, wrapped to the terminal's usual width.
QString toolkitArgumentsHelp();

}  // namespace dravik
