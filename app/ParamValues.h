#pragma once

#include <QMap>
#include <QString>

// Parameter values of one command: key -> text, filled from the command line and the identity settings.
// A key that was registered but not given holds a null QString (distinct from an empty value).
using ParamValues = QMap<QString, QString>;

// Switch values: key -> on/off.
using SwitchValues = QMap<QString, bool>;
