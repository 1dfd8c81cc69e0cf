/*
 * Reads and writes the state file of an export folder through SchoolConfigXml. Every read parses
 * the whole file again through ReadElements, which yields no elements when the file cannot be
 * opened or read. The single-value readers then take the first or last element of one key, and
 * ReadEntries collects every known key. WriteEntries turns the list into text and hands it to
 * AtomicFile.
 */
#include "writer/SchoolConfig.h"

#include "foundation/AtomicFile.h"
#include "foundation/CodePage.h"
#include "foundation/XException.h"
#include "writer/SchoolConfigXml.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <string_view>

namespace SchoolConfig {
namespace {

using SchoolConfigXml::Element;

std::vector<Element> ReadElements(const QString& folder)
{
    QFile file(FilePath(folder));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {};
    return SchoolConfigXml::Read(std::string_view(text.constData(), std::size_t(text.size())));
}

// An element of this state: the name, and the expected name of its first attribute.
bool IsKey(const Element& element, std::string_view name, std::string_view attribute)
{
    // An element without an attribute never matches, even when its name is known.
    return element.hasAttribute && element.name.View() == name && element.attribute.View() == attribute;
}

// The value of the first or last element of a key in the folder's file; none when there is no such
// element.
std::optional<XString> FindValue(const QString& folder, std::string_view name, bool last)
{
    std::optional<XString> found;
    const std::vector<Element> elements = ReadElements(folder);
    // Dereferenced without a check, because every name passed in here is a row of
    // SchoolConfigEntry's key table.
    std::string_view attribute = *SchoolConfigEntry::AttributeOf(name);
    for (const Element& element : elements) {
        if (IsKey(element, name, attribute)) {
            found = element.value;
            // With last set, the loop keeps going so that a later element of the same key replaces
            // the earlier value.
            if (!last)
                break;
        }
    }
    return found;
}

} // namespace

QString FilePath(const QString& folder)
{
    return QDir(folder).filePath(QString::fromLatin1(FileName));
}

XDate ReadUpdateDate(const QString& folder)
{
    XDate date;
    // Parsed with the pattern SchoolConfigEntry::UpdateDate formats with, so a saved date reads
    // back.
    if (std::optional<XString> value = FindValue(folder, "UpdateDate", true))
        date.Parse(SchoolConfigEntry::UpdateDatePattern, value->View());
    return date;
}

XDateTime ReadUpdateDateTime(const QString& folder)
{
    XDateTime dateTime;
    if (std::optional<XString> value = FindValue(folder, "UpdateDateTime", true)) {
        // A failed parse resets to a default XDateTime, so a partly parsed value is not returned.
        if (!dateTime.Parse(SchoolConfigEntry::UpdateDateTimePattern, value->View()))
            dateTime = XDateTime();
    }
    return dateTime;
}

XString ReadOverlapInDays(const QString& folder)
{
    // Here the first element is kept, unlike the other readers.
    std::optional<XString> value = FindValue(folder, "OverlapInDays", false);
    return value ? *value : XString();
}

QString ReadGlobalFolder(const QString& folder)
{
    std::optional<XString> value = FindValue(folder, "GlobalFolder", true);
    // Decoded from the files' code page, the same one the writer encodes with when saving.
    return value ? FileCodePage().ToUnicode(value->View()) : QString();
}

void ReadEntries(const QString& folder, SchoolConfigEntryList& entries)
{
    entries.Clear();
    for (const Element& element : ReadElements(folder)) {
        auto attribute = SchoolConfigEntry::AttributeOf(element.name.View());
        // AttributeOf drops unknown element names before the attribute name is checked.
        if (attribute && IsKey(element, element.name.View(), *attribute))
            entries.Add(SchoolConfigEntry(element.name, element.attribute, element.value));
    }
}

void WriteEntries(const QString& folder, const SchoolConfigEntryList& entries)
{
    if (!QDir().mkpath(folder))
        XException::Raise(0, "Error creating folder: %s", folder.toLocal8Bit().constData());
    const XString text = SchoolConfigXml::Write(entries);
    AtomicFile::Write(FilePath(folder), QByteArrayView(text.Data(), qsizetype(text.Length())));
}

} // namespace SchoolConfig
