/*
 * Turns the program's arguments into one action plus the items to pin, and turns that action into
 * the request sent to a running instance. parse() fills a fresh parser from describe(), so parsing
 * and --help share the same option set. It then checks how the options combine and sorts each
 * positional argument through itemFor() into an item or a missing entry.
 */
#include "host/command_line/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <cstdlib>

namespace {

const QString showOption = QStringLiteral("show");
const QString hideOption = QStringLiteral("hide");
const QString quitOption = QStringLiteral("quit");

} // namespace

void CommandLine::describe(QCommandLineParser &parser)
{
    parser.setApplicationDescription(
        QStringLiteral("A drop shelf: pins files, folders and links for dragging them on, and processes them.\n"
                       "With paths or web addresses, pins them into the running shelf (starting it if needed) "
                       "and shows it."));
    // Qt's own options (-platform xcb, -display :1) are single-dash words.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({showOption, QStringLiteral("Show the shelf.")});
    parser.addOption({hideOption, QStringLiteral("Hide the shelf.")});
    parser.addOption({quitOption, QStringLiteral("Quit the running Dropnest.")});
    parser.addPositionalArgument(QStringLiteral("items"), QStringLiteral("Files, folders or http(s) addresses to pin."),
                                 QStringLiteral("[PATH|URL...]"));
    // Taken by Qt itself when the program starts; accepted here so they are not reported as unknown.
    for (const char *name : {"platform", "platformpluginpath", "platformtheme", "plugin", "display", "style",
                             "stylesheet", "session", "qwindowgeometry", "qwindowicon", "qwindowtitle"}) {
        // Each takes a value so that its argument, as in -display :1, is consumed rather than left
        // behind as an item to pin.
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    // Also taken by Qt itself, but as a flag with no value.
    QCommandLineOption reverse(QStringLiteral("reverse"));
    reverse.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(reverse);
}

std::optional<QString> CommandLine::itemFor(const QString &argument, const QString &workingFolder)
{
    // An empty argument names nothing, so it ends up among the missing.
    if (argument.isEmpty())
        return std::nullopt;
    const QUrl url(argument);
    const QString scheme = url.scheme().toLower();
    // Only an http(s) address with a host is kept as a web address; the scheme is rewritten in
    // lower case and the rest kept as typed, so an argument beginning HTTPS: comes back beginning
    // https:.
    if ((scheme == u"http" || scheme == u"https") && !url.host().isEmpty())
        return scheme + argument.mid(scheme.size());
    QString path = argument;
    // A file: address becomes its local path; anything else is taken as a path, relative ones
    // against workingFolder, e.g. a/../b.txt in /tmp becomes /tmp/b.txt.
    if (scheme == u"file" && url.isLocalFile())
        path = url.toLocalFile();
    path = QDir::cleanPath(QDir(workingFolder).absoluteFilePath(path));
    if (!QFileInfo::exists(path))
        return std::nullopt;
    return path;
}

CommandLine CommandLine::parse(const QStringList &arguments, const QString &workingFolder)
{
    CommandLine command;
    QCommandLineParser parser;
    describe(parser);
    // A parse failure such as an unknown option leaves the action at start and is reported only
    // through error.
    if (!parser.parse(arguments)) {
        command.error = parser.errorText();
        return command;
    }
    // Nothing else is read once help or version is asked for.
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("version"))) {
        command.helpOrVersion = true;
        return command;
    }
    const int chosen = int(parser.isSet(showOption)) + int(parser.isSet(hideOption)) + int(parser.isSet(quitOption));
    const QStringList positional = parser.positionalArguments();
    if (chosen > 1) {
        command.error = QStringLiteral("Choose one of --show, --hide and --quit.");
        return command;
    }
    // --show may come with items: it is then replaced by pin below, and pinning shows the shelf as
    // well.
    if (!positional.isEmpty() && (parser.isSet(hideOption) || parser.isSet(quitOption))) {
        command.error = QStringLiteral("--hide and --quit take no files.");
        return command;
    }
    if (parser.isSet(showOption))
        command.action = Action::show;
    if (parser.isSet(hideOption))
        command.action = Action::hide;
    if (parser.isSet(quitOption))
        command.action = Action::quit;
    if (positional.isEmpty())
        return command;
    command.action = Action::pin;
    for (const QString &argument : positional) {
        if (const auto item = itemFor(argument, workingFolder))
            command.items.append(*item);
        else
            command.missing.append(argument);
    }
    // Nothing left to pin, but the shelf was asked for all the same.
    if (command.items.isEmpty() && parser.isSet(showOption))
        command.action = Action::show;
    return command;
}

InstanceRequest CommandLine::request() const
{
    InstanceRequest request;
    switch (action) {
    // A plain start asks the running instance to show itself, the same as --show.
    case Action::start:
    case Action::show: request.command = InstanceRequest::Command::show; break;
    case Action::hide: request.command = InstanceRequest::Command::hide; break;
    case Action::quit: request.command = InstanceRequest::Command::quit; break;
    case Action::pin:
        request.command = InstanceRequest::Command::pin;
        request.items = items;
        break;
    }
    return request;
}

void printHelpOrVersionAndExit(int argc, char *argv[])
{
    // Qt's parser prints these in the usual form and exits; it needs an application object, and no display.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(DROPNEST_VERSION));
    QCommandLineParser parser;
    CommandLine::describe(parser);
    // process() itself prints and ends the process for --help, --version and a usage error; the
    // exit after it covers any other arguments.
    parser.process(application);
    std::exit(0);
}
