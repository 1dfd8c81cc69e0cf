/*
 * Turns the current row's field values into exported text by appending each to an output buffer,
 * and looks texts up in the engine's lookup tables by key. Several helpers read hidden slot fields
 * that the same dataset loads alongside the written column.
 */
#include "engine/ExpEngine.h"

namespace {

void append(QByteArray& out, const XString& text)
{
    out.append(text.Data(), qsizetype(text.Length()));
}

} // namespace

void ExpEngine::TextValue(const ExportColumn& column, QByteArray& out)
{
    db_.AppendTextValue(column.field, out);
}

void ExpEngine::MemoValue(const ExportColumn& column, QByteArray& out)
{
    db_.AppendTextValue(column.field, out); // a memo's text is the text value itself
}

void ExpEngine::DateValue(const ExportColumn& column, QByteArray& out)
{
    append(out, db_.DateValue(column.field));
}

void ExpEngine::TimeValue(const ExportColumn& column, QByteArray& out)
{
    append(out, db_.TimeValue(column.field));
}

void ExpEngine::SexValue(const ExportColumn& column, QByteArray& out)
{
    // Any false value writes "Female", so this column is never empty.
    out.append(db_.GetBool(column.field) ? "Male" : "Female");
}

void ExpEngine::WorkPhoneValue(const ExportColumn& column, QByteArray& out)
{
    db_.AppendTextValue(column.field, out);
    // The hidden parts are cleaned like the column itself, so that no line break splits the record.
    const std::string_view extension = db_.TextValueView(SlotField(Slot::WorkPhoneExtension), keyScratch_);
    if (!extension.empty()) {
        out.append(" ext ");
        out.append(extension.data(), qsizetype(extension.size()));
    }
}

// Writes column, space, street number, space, street name; both spaces are written even when a
// part is empty.
void ExpEngine::StreetLineValue(const ExportColumn& column, QByteArray& out)
{
    db_.AppendTextValue(column.field, out);
    out.append(' ');
    db_.AppendTextValue(SlotField(Slot::StreetNumber), out);
    out.append(' ');
    db_.AppendTextValue(SlotField(Slot::StreetName), out);
}

// A cycle of 1 to 5 picks that combination (3 reads combinations[2], Combination3); 0 falls back
// to the column's own field, and any other value writes nothing.
void ExpEngine::GetCombo(const ExportColumn& column, QByteArray& out)
{
    static constexpr Slot combinations[] = {Slot::Combination1, Slot::Combination2, Slot::Combination3,
                                            Slot::Combination4, Slot::Combination5};
    const ODBCField* cycleField = SlotField(Slot::CycleNumber);
    const std::int32_t cycle = db_.GetInt(cycleField);
    if (cycle >= 1 && cycle <= 5) {
        db_.AppendTextValue(SlotField(combinations[cycle - 1]), out);
        return;
    }
    if (cycle == 0) {
        // A locker without a cycle number is common; one line in the log is enough to show it.
        if (!comboZeroLogged_) {
            // Once set, the flag keeps this method from logging again.
            comboZeroLogged_ = true;
            writeTaskLog(8, QStringLiteral("Cycle Number returned 0: ") + db_.GetExportText(cycleField).ToQString(),
                         QStringLiteral("ExpEngine::GetCombo"));
        }
        db_.AppendTextValue(column.field, out);
    }
}

void ExpEngine::ConstantValue(const ExportColumn& column, QByteArray& out)
{
    out.append(column.text);
}

XString ExpEngine::LookupByKey(Lut table, const XString& key) const
{
    // An unknown key gives an empty XString.
    const XString* text = lookups_[std::size_t(table)].Find(key.View());
    return text ? *text : XString();
}

void ExpEngine::AppendLookup(Lut table, const ExportColumn& column, QByteArray& out)
{
    if (const XString* text = lookups_[std::size_t(table)].Find(db_.TextValueView(column.field, keyScratch_)))
        append(out, *text);
}

XString ExpEngine::CustodyText(const ExportColumn& column)
{
    const XString* text = lookups_[std::size_t(Lut::Custody)].Find(db_.TextValueView(column.field, keyScratch_));
    // A missing or unmatched custody value counts as "No".
    return text ? *text : XString("No");
}

void ExpEngine::CustodyValue(const ExportColumn& column, QByteArray& out)
{
    append(out, CustodyText(column));
}

void ExpEngine::HasCustodyValue(const ExportColumn& column, QByteArray& out)
{
    const XString custody = CustodyText(column);
    // "Visitation", "No Rights" and the "No" default all write "No"; every other custody text
    // writes "Yes".
    const bool none = custody == "Visitation" || custody == "No Rights" || custody == "No";
    out.append(none ? "No" : "Yes");
}

bool ExpEngine::IsIncludedStudent()
{
    // The row key's text must be present in the IncludedStudents lookup for the row to be
    // included.
    return lookups_[std::size_t(Lut::IncludedStudents)].Contains(db_.ExportTextView(rowKey_, keyScratch_));
}
