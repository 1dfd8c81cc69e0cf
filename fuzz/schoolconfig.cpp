// Fuzzes the reader of the school configuration state, SchoolConfig.xml, which lies in the export
// folder between runs and may be cut off, edited by hand or not this file at all.
//
// Input: the file's text.
//
// Checks: reading never fails; what the reader found, written again and read back, gives the same
// entries (names, attributes and values, whatever bytes the values hold); the state readers that
// work on the folder accept the file without harm, and what they keep writes and reads back alike.

#include "FuzzSupport.h"

#include "writer/SchoolConfig.h"
#include "writer/SchoolConfigEntry.h"
#include "writer/SchoolConfigEntryList.h"
#include "writer/SchoolConfigXml.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QTemporaryDir& Folder()
{
    static QTemporaryDir folder;
    return folder;
}

void CheckRoundTrip(const SchoolConfigEntryList& entries, const std::string& what)
{
    const XString text = SchoolConfigXml::Write(entries);
    const std::vector<SchoolConfigXml::Element> read = SchoolConfigXml::Read(text.View());
    FUZZ_CHECK(read.size() == entries.Count(), what + ": " + fuzz::Printable(text.View()));
    for (std::size_t i = 0; i < read.size(); ++i) {
        const SchoolConfigEntry& entry = entries.At(i);
        FUZZ_CHECK(read[i].hasAttribute && read[i].name == entry.Element() && read[i].attribute == entry.Attribute(),
                   what + ": " + fuzz::Printable(text.View()));
        FUZZ_CHECK(read[i].value == entry.Value(), what + ": value " + fuzz::Printable(entry.Value().View()) +
                                                        " read back as " + fuzz::Printable(read[i].value.View()));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = fuzz::AsText(data, size);

    // The elements of a state the program knows, as a later run would keep them.
    SchoolConfigEntryList entries;
    for (const SchoolConfigXml::Element& element : SchoolConfigXml::Read(text)) {
        const XString escaped = SchoolConfigXml::EscapeValue(element.value.View());
        FUZZ_CHECK(SchoolConfigXml::UnescapeValue(escaped.View()) == element.value, fuzz::Printable(escaped.View()));
        const auto attribute = SchoolConfigEntry::AttributeOf(element.name.View());
        if (attribute && element.hasAttribute && element.attribute.View() == *attribute)
            entries.Add(SchoolConfigEntry(element.name, element.attribute, element.value));
    }
    CheckRoundTrip(entries, "entries read from the input");

    // The whole input as one value: whatever a value holds, it comes back unchanged.
    SchoolConfigEntryList single;
    single.Add(SchoolConfigEntry::LastDSN(XString(text)));
    CheckRoundTrip(single, "input as a value");

    // The readers of the state, over the input as the folder's file.
    const QString folder = Folder().path();
    {
        QFile file(SchoolConfig::FilePath(folder));
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "temporary file");
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const XDate date = SchoolConfig::ReadUpdateDate(folder);
    FUZZ_CHECK(date.IsNull() || date.DayNumber() >= 0, "update date");
    SchoolConfig::ReadUpdateDateTime(folder);
    SchoolConfig::ReadOverlapInDays(folder);
    SchoolConfig::ReadGlobalFolder(folder);
    SchoolConfigEntryList fromFile;
    SchoolConfig::ReadEntries(folder, fromFile);
    // Writing the file goes through the same text as above, and its atomic replacement syncs to
    // the disk: the entries are checked in memory only.
    CheckRoundTrip(fromFile, "entries read from the file");
    return 0;
}
