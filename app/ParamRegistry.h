#pragma once

#include "app/ParamDef.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

// The parameter definitions by group and by key, the command-line names they register, and the
// requirement rules that decide whether a command or group has enough values to run.
class ParamRegistry {
public:
    enum class SetResult { NoGroup, Added, Updated };

    void addGroup(const QString& group);
    bool hasGroup(const QString& group) const { return groups_.contains(group); }

    // Registers the key on the command line: as a switch for the type "switch", else as an option.
    void addName(const QString& key, const QString& type);
    void addOptionName(const QString& key);

    // Stores a new definition in an existing group, or updates name, group, type and help of the
    // group's definition with this key (its default stays).
    SetResult setParam(const QString& group, const QString& key, const QString& name, const QString& type,
                       const QString& help, const QString& defaultValue);

    ParamDef* definition(const QString& key) const;
    QList<std::shared_ptr<ParamDef>> groupDefinitions(const QString& group) const { return groups_.value(group); }

    const QStringList& switchNames() const { return switchNames_; }
    const QStringList& optionNames() const { return optionNames_; }

    void addRequirement(const QString& name, const QStringList& keys) { requirements_[name].append(keys); }
    void addDependency(const QString& name, const QString& group) { dependencies_[name].append(group); }
    QList<QStringList> requirements(const QString& name) const { return requirements_.value(name); }
    QStringList dependencies(const QString& name) const { return dependencies_.value(name); }

private:
    QStringList switchNames_;
    QStringList optionNames_;
    QMap<QString, QList<std::shared_ptr<ParamDef>>> groups_;
    QMap<QString, std::shared_ptr<ParamDef>> definitions_;
    QMap<QString, QList<QStringList>> requirements_;
    QMap<QString, QStringList> dependencies_;
};
