#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <array>
#include <string>
#include <string_view>

// The one 8-bit code page of everything the program writes for the destination application: table
// and update files, the main file's own texts, SchoolConfig.xml values and photo file names. Text
// arrives as Unicode (wide characters from the driver, the framework's strings) and is converted here
// with glibc's iconv, so neither the driver's character set nor the process locale changes a byte.
//
// Every character the code page holds keeps its own byte; one it lacks gets glibc's best fit (Ł → L,
// ő → o) or "?". Best fits are taken from the C.UTF-8 locale's tables, whatever locale the process
// runs under. Text that is pure ASCII is copied without iconv.
//
// A CodePage is a small value; it may be used from any thread.
class CodePage
{
public:
    static constexpr const char* DefaultName = "WINDOWS-1252";
    // The environment variable that chooses another code page (read once at start by the application).
    static constexpr const char* SettingVariable = "ARDENTIS_CODEPAGE";

    // Any name glibc's iconv knows ("WINDOWS-1250", "CP1252", "ISO-8859-15" ...). Raises XException with
    // a text for the administrator when iconv does not know the name, when the code page is not one
    // byte per character (UTF-8, UTF-16, Shift_JIS, stateful encodings), or when its bytes 0 to 127 are
    // not ASCII (EBCDIC).
    explicit CodePage(std::string_view name);

    const std::string& Name() const noexcept { return name_; }

    // Appends the code page's bytes for UTF-16 text (code units in the machine's byte order). True
    // when the text changed on the way: some character had no byte of its own. A NUL stays a NUL.
    bool Append(std::u16string_view text, std::string& out) const;
    // The code page's bytes of a framework string; changed (optional) tells whether any character had
    // no byte of its own.
    QByteArray FromUnicode(QStringView text, bool* changed = nullptr) const;
    std::string Encode(QStringView text, bool* changed = nullptr) const;
    // The characters of code-page bytes. A byte the code page leaves unassigned keeps its own code, as
    // Windows reads it.
    QString ToUnicode(std::string_view bytes) const;

private:
    bool IsOwnByte(char16_t character) const noexcept
    {
        return character < 0x100 && characters_[character] == character;
    }
    // Appends the bytes of text that holds no character that is its own byte.
    bool Convert(std::u16string_view text, std::string& out) const;
    // True when the bytes are exactly the text, character for character.
    bool ReadsBack(std::u16string_view text, std::string_view bytes) const;

    std::string name_;
    std::array<char16_t, 256> characters_{};
};

// The code page of this process's files: Windows-1252 until SetFileCodePage chooses another, which the
// application does once at start, before any file is written.
const CodePage& FileCodePage();
void SetFileCodePage(const CodePage& codePage);
