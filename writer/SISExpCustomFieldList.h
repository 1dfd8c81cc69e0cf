#pragma once

#include "writer/SISExpCustomField.h"

#include <QByteArray>

#include <memory>
#include <vector>

class DelimitedTextFile;

// The custom fields declared by the datasets of a run, in the order they were first declared,
// each name once (names compared byte by byte: "Email" and "EMAIL" are two fields).
class SISExpCustomFieldList
{
public:
    SISExpCustomFieldList() = default;
    SISExpCustomFieldList(const SISExpCustomFieldList&) = delete;
    SISExpCustomFieldList& operator=(const SISExpCustomFieldList&) = delete;

    // Adds the field unless one of that name is already there: the first declaration of a name
    // stays, with its label, kind and format. Returns the new field, or nullptr when it was present.
    const SISExpCustomField* Add(const CustomFieldSpec& spec);

    std::size_t Count() const noexcept { return fields_.size(); }
    const SISExpCustomField& At(std::size_t index) const { return *fields_.at(index); }

    // Every field's declaration line, uncommented, in list order.
    void WriteAll(DelimitedTextFile& file) const;

private:
    std::vector<std::unique_ptr<SISExpCustomField>> fields_; // insertion order
    std::vector<QByteArray> sortedNames_;                     // for the uniqueness test
};
