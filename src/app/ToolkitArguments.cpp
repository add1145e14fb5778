/*
 * Recognises Qt's own command-line options so the program's parser can step over them.
 * toolkitArgumentAt looks up one argument by name in a fixed table. It reports how many arguments
 * the option spans, whether its value is missing, and whether it chooses the window system.
 * toolkitArgumentsHelp lists the same table as a help paragraph wrapped at 79 columns.
 */
#include "app/ToolkitArguments.h"

#include <array>

namespace dravik {

namespace {

// None takes no value, Next takes the following argument, and NextOrAttached also accepts
// NAME=VALUE in one argument.
enum class Value { None, Next, NextOrAttached };

struct Known {
    const char* name;
    Value value;
    bool choosesWindowSystem = false;
};

// Those of QCoreApplication, QGuiApplication, QApplication and the X11 platform. Only the three
// marked take their value after "=" as well; Qt leaves "-platform=xcb" alone, and so do we.
constexpr std::array kKnown{
    Known{"platform", Value::Next, true},
    Known{"platformpluginpath", Value::Next},
    Known{"platformtheme", Value::Next},
    Known{"plugin", Value::Next},
    Known{"qwindowgeometry", Value::Next},
    Known{"qwindowicon", Value::Next},
    Known{"qwindowtitle", Value::Next},
    Known{"session", Value::Next},
    Known{"display", Value::Next, true},
    Known{"geometry", Value::Next},
    Known{"title", Value::Next},
    Known{"icon", Value::Next},
    Known{"name", Value::Next},
    Known{"visual", Value::Next},
    Known{"style", Value::NextOrAttached},
    Known{"stylesheet", Value::NextOrAttached},
    Known{"qmljsdebugger", Value::NextOrAttached},
    Known{"reverse", Value::None},
    Known{"widgetcount", Value::None},
    Known{"testability", Value::None},
    Known{"nograb", Value::None},
    Known{"dograb", Value::None},
};

}  // namespace

ToolkitArgument toolkitArgumentAt(const QStringList& arguments, qsizetype i) {
    ToolkitArgument found;
    // An index outside the list gives length 0, as for any argument that is not Qt's.
    if (i < 0 || i >= arguments.size()) return found;
    const QString& arg = arguments[i];
    // Words without a dash, a lone "-" and "--" are never options.
    if (!arg.startsWith(u'-') || arg == QLatin1String("-") || arg == QLatin1String("--")) return found;
    // Only one or two dashes are stripped: "---style" leaves "-style", which matches no entry.
    QString name = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
    const qsizetype equals = name.indexOf(u'=');
    const bool valueAttached = equals >= 0;
    // "--style=fusion" gives the name "style" with its value attached.
    if (valueAttached) name.truncate(equals);
    for (const Known& k : kKnown) {
        if (name != QLatin1String(k.name)) continue;
        // A Next option written with "=", such as "-platform=xcb", counts as not Qt's: length 0.
        if (valueAttached && k.value != Value::NextOrAttached) return found;
        found.choosesWindowSystem = k.choosesWindowSystem;
        if (k.value == Value::None || valueAttached) {
            found.length = 1;
        } else if (i + 1 < arguments.size()) {
            found.length = 2;
        } else {
            // "-platform" as the last argument spans only itself and is flagged as missing its
            // value.
            found.length = 1;
            found.valueMissing = true;
        }
        return found;
    }
    return found;
}

QString toolkitArgumentsHelp() {
    constexpr qsizetype kWidth = 79;
    QString text = QStringLiteral("Qt's standard arguments are accepted and handed to Qt:");
    qsizetype lineStart = 0;
    for (std::size_t n = 0; n < kKnown.size(); ++n) {
        const QString word = QStringLiteral("-") + QLatin1String(kKnown[n].name) +
                             (n + 1 < kKnown.size() ? QStringLiteral(",") : QStringLiteral("."));
        // The +1 is the separating space; a word that would pass column 79 starts a new line with
        // no leading space, and lineStart then marks that line's start.
        if (text.size() - lineStart + 1 + word.size() > kWidth) {
            text += u'\n';
            lineStart = text.size();
        } else {
            text += u' ';
        }
        text += word;
    }
    return text;
}

}  // namespace dravik
