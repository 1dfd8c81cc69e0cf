/*
 * Builds a custom field's declaration line from the Latin-1 bytes taken at construction: the kind
 * with its quotation marks stripped, then name, label and format, each after a space in quotation
 * marks, with "//" in front when commented.
 */
#include "writer/SISExpCustomField.h"

#include "writer/DelimitedTextFile.h"

namespace {

// The name `a"b` is appended as ` "ab"`.
void AppendQuoted(QByteArray& line, const QByteArray& text)
{
    line.append(" \"");
    for (char c : text) {
        if (c != '"')
            line.append(c);
    }
    line.append('"');
}

} // namespace

SISExpCustomField::SISExpCustomField(const CustomFieldSpec& spec)
    : name_(spec.name.toLatin1()), label_(spec.label.toLatin1()), kind_(spec.kind.toLatin1()),
      format_(spec.format.toLatin1())
{
}

QByteArray SISExpCustomField::DeclarationLine(bool commented) const
{
    QByteArray line;
    if (commented)
        line.append("//");
    // Copy first, because replace changes the array it is called on and this method is const.
    QByteArray kind = kind_;
    line.append(kind.replace("\"", ""));
    AppendQuoted(line, name_);
    AppendQuoted(line, label_);
    AppendQuoted(line, format_);
    return line;
}

void SISExpCustomField::WriteDeclaration(DelimitedTextFile& file, bool commented) const
{
    file.WriteLine(DeclarationLine(commented));
}
