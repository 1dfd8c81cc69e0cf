#pragma once

#include "app/ParamValues.h"

#include <QString>
#include <QStringList>

// The command-line grammar the host speaks: one bare command, switches "--key", and options
// "--key=value" or "--key value". Failures are reported as framework warnings (qWarning), which the
// application's message handler turns into warning lines for the host.
class OptionParser {
public:
    enum class Result { Succeeded, Failed, DoubleDash };

    OptionParser(int argc, char** argv);
    OptionParser(const QString& programPath, const QStringList& arguments);

    const QString& programName() const { return programName_; }

    // Registering clears the target: a switch becomes false, an option value null, so nothing set
    // before parsing survives.
    void setCommandTarget(QString* command);
    void addSwitch(const QString& key, SwitchValues* switches);
    void addOption(const QString& key, ParamValues* values);

    Result parse();

private:
    enum class Kind { Long, Short, Bare, End };

    bool assignBare(const QString& text);

    QString programName_;
    QStringList arguments_;
    QString* command_ = nullptr;
    QStringList switchKeys_;
    QStringList optionKeys_;
    SwitchValues* switches_ = nullptr;
    ParamValues* values_ = nullptr;
};
