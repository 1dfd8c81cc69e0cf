#pragma once

#include <QString>

// The application identity values the export files carry (the parameter values "appTitle_",
// "appType_", "appVersion_", "appBuildDate_", "appAlias_" and "appShortName_").
struct WriterIdentity
{
    QString title;
    QString type;
    QString version;
    QString buildDate; // as the compiler writes it: "Feb 20 2014 09:08:24"
    QString alias;
    QString shortName; // names the main PDE file: shortName + ".PDE"
};

// The settings of the current run that the school configuration state remembers between runs; a
// change in any of them since the last run makes the writer drop the update history.
struct RunConfiguration
{
    QString sisName;      // also the creator of the export; the identity's alias when empty
    QString district;
    QString schoolNumber;
    QString schoolYear;
    QString dsn;
    // Carried for the destination application's other sources; empty in this system.
    QString masterFile;
    QString masterFolder;
    QString securityFile;
};
