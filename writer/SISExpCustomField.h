#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

class DelimitedTextFile;

// What a dataset column declares about a custom field: its key, the label the destination
// application shows, where it is shown (the kind, e.g. "#customschoolfield") and a format word
// passed through uninterpreted ("noformat", "email", "phone", ...).
struct CustomFieldSpec
{
    QString name;
    QString label;
    QString kind;
    QString format;
};

// A custom field of the export, declared once in the main PDE file. The texts are held as the
// Latin-1 bytes that go into the file; names are compared byte by byte.
class SISExpCustomField
{
public:
    explicit SISExpCustomField(const CustomFieldSpec& spec);

    const QByteArray& Name() const noexcept { return name_; }
    const QByteArray& Label() const noexcept { return label_; }
    const QByteArray& Kind() const noexcept { return kind_; }
    const QByteArray& Format() const noexcept { return format_; }
    std::int32_t Flag() const noexcept { return flag_; }

    // The declaration line without its CR LF:  kind "name" "label" "format"  — with "//" in front
    // when commented. Double quotation marks inside the four texts are removed, so each quoted item
    // ends where the destination application expects it to.
    QByteArray DeclarationLine(bool commented) const;
    // The declaration line and CR LF.
    void WriteDeclaration(DelimitedTextFile& file, bool commented) const;

private:
    QByteArray name_;
    QByteArray label_;
    QByteArray kind_;
    QByteArray format_;
    std::int32_t flag_ = 1;
};
