#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// One parameter as the host sees it on a settings page, and as the command line accepts it.
struct ParamDef {
    QString key;
    QString name;
    QString group;
    QString type;
    QString help;
    QString defaultValue;
    // Keys that must have values before this parameter's list can be produced. The empty key is
    // always present and always satisfied, so a parameter without parents needs nothing.
    QMap<QString, QString> parentKeys{{QString(), QString()}};
    // Fixed values offered for the types "file", "number" and "date".
    QStringList values;
};

// The type texts the host understands, in the host's order.
inline const QStringList& paramTypes()
{
    static const QStringList types{"label", "header", "list", "school_list", "district_list", "year_list",
                                   "filter_list", "bridgelist", "edit", "password", "flag", "flagtext",
                                   "file", "folder", "date", "number", "switch", "default", "hidden", "tree"};
    return types;
}
