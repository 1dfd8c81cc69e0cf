/*
 * Keeps each parameter definition twice, as a shared pointer in its group's list and in a map by
 * key, and collects the switch and option names for the command line. A definition can be stored
 * only in a group created earlier with addGroup.
 */
#include "app/ParamRegistry.h"

void ParamRegistry::addGroup(const QString& group)
{
    // An existing group keeps its definitions.
    if (!groups_.contains(group))
        groups_.insert(group, {});
}

void ParamRegistry::addName(const QString& key, const QString& type)
{
    QStringList& names = type == QLatin1String("switch") ? switchNames_ : optionNames_;
    if (!names.contains(key))
        names.append(key);
}

void ParamRegistry::addOptionName(const QString& key)
{
    if (!optionNames_.contains(key))
        optionNames_.append(key);
}

ParamRegistry::SetResult ParamRegistry::setParam(const QString& group, const QString& key, const QString& name,
                                                 const QString& type, const QString& help,
                                                 const QString& defaultValue)
{
    auto found = groups_.find(group);
    if (found == groups_.end())
        return SetResult::NoGroup;
    // Only this group is searched. The same key in another group adds a second definition, and
    // definitions_ then points at the newest one.
    for (const auto& def : std::as_const(*found)) {
        if (def->key == key) {
            def->name = name;
            def->group = group;
            def->type = type;
            def->help = help;
            return SetResult::Updated;
        }
    }
    auto def = std::make_shared<ParamDef>();
    def->key = key;
    def->name = name;
    def->group = group;
    def->type = type;
    def->help = help;
    def->defaultValue = defaultValue;
    found->append(def);
    definitions_.insert(key, def);
    return SetResult::Added;
}

ParamDef* ParamRegistry::definition(const QString& key) const
{
    auto found = definitions_.find(key);
    return found == definitions_.end() ? nullptr : found->get();
}
