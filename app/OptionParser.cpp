/*
 * Turns the program's arguments into one bare command, switch flags and option values, written
 * into a string and maps that the caller registers beforehand. setCommandTarget, addSwitch and
 * addOption must precede parse(), which writes through the stored pointers without checking them.
 * parse() takes arguments from a queue, pushes inline values back onto its front, and stops at the
 * first unknown option, surplus bare argument or lone "--".
 */
#include "app/OptionParser.h"

#include <QFileInfo>

#include <optional>

OptionParser::OptionParser(int argc, char** argv)
{
    // argv[0] only yields the program's file name; the arguments proper start at index 1.
    const QString program = argc > 0 ? QString::fromUtf8(argv[0]) : QString();
    programName_ = QFileInfo(program).fileName();
    for (int i = 1; i < argc; ++i)
        arguments_.append(QString::fromUtf8(argv[i]));
}

OptionParser::OptionParser(const QString& programPath, const QStringList& arguments)
    : programName_(QFileInfo(programPath).fileName()), arguments_(arguments)
{
}

void OptionParser::setCommandTarget(QString* command)
{
    command_ = command;
    *command_ = QString();
}

void OptionParser::addSwitch(const QString& key, SwitchValues* switches)
{
    // Only the latest map is kept, so parse() sets every registered switch in the map given to the
    // most recent call.
    switches_ = switches;
    switchKeys_.append(key);
    (*switches_)[key] = false;
}

void OptionParser::addOption(const QString& key, ParamValues* values)
{
    values_ = values;
    optionKeys_.append(key);
    (*values_)[key] = QString();
}

bool OptionParser::assignBare(const QString& text)
{
    // A null target means no command yet, so only the first bare argument becomes the command.
    if (command_->isNull()) {
        *command_ = text;
        return true;
    }
    qWarning("Too many arguments --%s", text.toUtf8().constData());
    return false;
}

OptionParser::Result OptionParser::parse()
{
    // Arguments are taken from the front; "--key=value" pushes its value back as the next argument.
    QStringList pending = arguments_;
    std::optional<QString> waitingFor;

    while (true) {
        const bool atEnd = pending.isEmpty();
        QString argument = atEnd ? QString() : pending.takeFirst();
        Kind kind = Kind::End;
        QString name;
        if (atEnd) {
            kind = Kind::End;
        } else if (argument.startsWith(QLatin1String("--"))) {
            name = argument.mid(2);
            if (name.isEmpty()) {
                qWarning("'--' feature not supported, yet");
                return Result::DoubleDash;
            }
            const qsizetype equals = name.indexOf(QLatin1Char('='));
            if (equals >= 0) {
                // For example, "--out=x" gives the name "out" and queues "x" as the next, bare
                // argument. If "out" is a switch, that "x" then counts as the command or as a
                // surplus argument.
                pending.prepend(name.mid(equals + 1));
                name.truncate(equals);
            }
            kind = Kind::Long;
        } else if (argument.size() != 1 && argument.startsWith(QLatin1Char('-'))) {
            name = argument.mid(1, 1);
            if (argument.size() > 2)
                pending.prepend(argument.mid(2));
            kind = Kind::Short;
        } else {
            kind = Kind::Bare;
        }

        // For "--user --verbose", user receives "" and --verbose is then handled normally. At the
        // end of the list, a waiting option also gets "".
        if (waitingFor) {
            if (kind == Kind::Bare) {
                (*values_)[*waitingFor] = argument;
                waitingFor.reset();
                continue;
            }
            // The option had no value: it takes its default (empty) and the argument is read afresh.
            (*values_)[*waitingFor] = QStringLiteral("");
            waitingFor.reset();
        }

        switch (kind) {
        case Kind::End:
            // Success needs only a command; switches and options may all be absent.
            if (command_->isNull()) {
                qWarning("Lacking required argument");
                return Result::Failed;
            }
            return Result::Succeeded;
        case Kind::Short:
            qWarning("Unknown option -%s", name.toUtf8().constData());
            return Result::Failed;
        case Kind::Long:
            if (switchKeys_.contains(name)) {
                (*switches_)[name] = true;
            } else if (optionKeys_.contains(name)) {
                waitingFor = name;
            } else {
                qWarning("Unknown option --%s", name.toUtf8().constData());
                return Result::Failed;
            }
            break;
        case Kind::Bare:
            if (!assignBare(argument))
                return Result::Failed;
            break;
        }
    }
}
