/*
 * Keeps declaration order in fields_, while sortedNames_ stays sorted by inserting at the
 * lower_bound position and answers the duplicate test by binary search.
 */
#include "writer/SISExpCustomFieldList.h"

#include <algorithm>

const SISExpCustomField* SISExpCustomFieldList::Add(const CustomFieldSpec& spec)
{
    auto field = std::make_unique<SISExpCustomField>(spec);
    const auto place = std::lower_bound(sortedNames_.begin(), sortedNames_.end(), field->Name());
    // Equal bytes at the insertion point mean the name is already present.
    if (place != sortedNames_.end() && *place == field->Name())
        return nullptr;
    sortedNames_.insert(place, field->Name());
    fields_.push_back(std::move(field));
    return fields_.back().get();
}

void SISExpCustomFieldList::WriteAll(DelimitedTextFile& file) const
{
    for (const auto& field : fields_)
        field->WriteDeclaration(file, false);
}
