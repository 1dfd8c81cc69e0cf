#include "foundation/CodePage.h"

#include "foundation/XException.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <memory>
#include <mutex>

#include <iconv.h>
#include <locale.h>

namespace {

constexpr const char* Utf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

// One iconv conversion descriptor, closed with its owner.
class Iconv
{
public:
    Iconv(const std::string& to, const std::string& from) : handle_(iconv_open(to.c_str(), from.c_str())) {}
    ~Iconv()
    {
        if (*this)
            iconv_close(handle_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    explicit operator bool() const noexcept { return handle_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const noexcept { return handle_; }
    // Back to the initial shift state, so that a failed conversion leaves nothing behind.
    void Reset() const noexcept { iconv(handle_, nullptr, nullptr, nullptr, nullptr); }

private:
    iconv_t handle_;
};

// glibc takes its best fits from the current thread's LC_CTYPE locale; C.UTF-8 has the full tables and
// ships with every glibc, so the result does not depend on LANG or LC_ALL. Without it the thread's own
// locale is used.
class BestFitLocale
{
public:
    BestFitLocale() : previous_(Locale() ? uselocale(Locale()) : nullptr) {}
    ~BestFitLocale()
    {
        if (previous_)
            uselocale(previous_);
    }
    BestFitLocale(const BestFitLocale&) = delete;
    BestFitLocale& operator=(const BestFitLocale&) = delete;

private:
    static locale_t Locale()
    {
        static const locale_t locale = [] {
            locale_t found = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
            return found ? found : newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(nullptr));
        }();
        return locale;
    }

    locale_t previous_;
};

// The converter from UTF-16 to the code page last used. An iconv descriptor keeps state between calls,
// so one thread at a time converts: text that is not ASCII is rare enough for that to cost nothing.
class Converter
{
public:
    static Converter& Instance()
    {
        static Converter converter;
        return converter;
    }

    // The descriptor for the code page, reset, while the lock is held.
    const Iconv& For(const std::string& codePage, const std::lock_guard<std::mutex>&)
    {
        if (!iconv_ || name_ != codePage) {
            iconv_ = std::make_unique<Iconv>(codePage + "//TRANSLIT", Utf16);
            name_ = codePage;
        }
        iconv_->Reset();
        return *iconv_;
    }
    std::mutex& Mutex() { return mutex_; }

private:
    std::mutex mutex_;
    std::string name_;
    std::unique_ptr<Iconv> iconv_;
};

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

std::string Refused(std::string_view name, const char* why)
{
    return "Code page \"" + std::string(name) + "\" (" + CodePage::SettingVariable + ") cannot be used: " + why;
}

CodePage& Current()
{
    static CodePage page(CodePage::DefaultName);
    return page;
}

} // namespace

CodePage::CodePage(std::string_view name) : name_(name)
{
    if (name_.empty() || name_.find('/') != std::string::npos)
        throw XException(Refused(name, "not a code page name."));
    const Iconv toCodePage(name_ + "//TRANSLIT", Utf16);
    const Iconv fromCodePage(Utf16, name_);
    if (!toCodePage || !fromCodePage)
        throw XException(Refused(name, "the system's iconv does not know it."));
    // Each byte alone must stand for one character (or for none): a byte that starts a longer
    // sequence, or that produces nothing, means the files could not hold one byte per character.
    for (int byte = 0; byte < 256; ++byte) {
        fromCodePage.Reset();
        char in = static_cast<char>(byte);
        char16_t out[4] = {};
        char* inPointer = &in;
        char* outPointer = reinterpret_cast<char*>(out);
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof out;
        const std::size_t result = iconv(fromCodePage.get(), &inPointer, &inLeft, &outPointer, &outLeft);
        const std::size_t units = (sizeof out - outLeft) / sizeof(char16_t);
        if (result == static_cast<std::size_t>(-1) && errno == EILSEQ && byte >= 0x80) {
            characters_[std::size_t(byte)] = char16_t(byte); // unassigned: kept as Windows reads it
            continue;
        }
        if (result == static_cast<std::size_t>(-1) || units != 1)
            throw XException(Refused(name, "it is not an 8-bit code page (one byte per character)."));
        if (byte < 0x80 && out[0] != char16_t(byte))
            throw XException(Refused(name, "its bytes 0 to 127 are not ASCII."));
        characters_[std::size_t(byte)] = out[0];
    }
}

bool CodePage::Append(std::u16string_view text, std::string& out) const
{
    std::size_t ascii = 0;
    while (ascii < text.size() && text[ascii] < 0x80)
        ++ascii;
    const std::size_t start = out.size();
    out.resize(start + ascii);
    for (std::size_t i = 0; i < ascii; ++i)
        out[start + i] = static_cast<char>(text[i]);
    bool changed = false;
    for (std::size_t i = ascii; i < text.size();) {
        // Characters that are their own byte in the code page (ASCII, most of Latin-1 in Windows-1252,
        // the unassigned bytes) need no iconv; runs of the others go through it.
        std::size_t end = i;
        while (end < text.size() && IsOwnByte(text[end]))
            ++end;
        for (; i < end; ++i)
            out.push_back(static_cast<char>(text[i]));
        while (end < text.size() && !IsOwnByte(text[end]))
            ++end;
        if (i < end)
            changed = Convert(text.substr(i, end - i), out) || changed;
        i = end;
    }
    return changed;
}

bool CodePage::Convert(std::u16string_view rest, std::string& out) const
{
    Converter& converters = Converter::Instance();
    const std::lock_guard<std::mutex> lock(converters.Mutex());
    const Iconv& converter = converters.For(name_, lock);
    const BestFitLocale locale;
    bool changed = false;
    while (!rest.empty()) {
        char* in = const_cast<char*>(reinterpret_cast<const char*>(rest.data()));
        std::size_t inLeft = rest.size() * sizeof(char16_t);
        const std::size_t used = out.size();
        // A best fit may take more than one byte ("½" becomes " 1/2"); E2BIG asks for more room.
        out.resize(used + rest.size() * 2 + 16);
        char* outPointer = out.data() + used;
        std::size_t outLeft = out.size() - used;
        const std::size_t result = iconv(converter.get(), &in, &inLeft, &outPointer, &outLeft);
        const int error = errno;
        out.resize(std::size_t(outPointer - out.data()));
        const std::size_t consumed = rest.size() - inLeft / sizeof(char16_t);
        if (result != static_cast<std::size_t>(-1)) {
            changed = changed || result > 0;
            break;
        }
        if (error == E2BIG) {
            // iconv counts best fits only when it completes; the part it converted before running out
            // of room changed unless it reads back as it was.
            changed = changed || !ReadsBack(rest.substr(0, consumed), std::string_view(out).substr(used));
            rest.remove_prefix(consumed);
            continue;
        }
        rest.remove_prefix(consumed);
        // A character iconv cannot take at all (an unpaired surrogate): "?" in its place.
        out.push_back('?');
        changed = true;
        const std::size_t skip = rest.size() >= 2 && IsHighSurrogate(rest[0]) && IsLowSurrogate(rest[1]) ? 2 : 1;
        rest.remove_prefix(std::min(skip, rest.size()));
        converter.Reset();
    }
    return changed;
}

std::string CodePage::Encode(QStringView text, bool* changed) const
{
    std::string bytes;
    bytes.reserve(std::size_t(text.size()));
    const bool different = Append(std::u16string_view(text.utf16(), std::size_t(text.size())), bytes);
    if (changed)
        *changed = different;
    return bytes;
}

bool CodePage::ReadsBack(std::u16string_view text, std::string_view bytes) const
{
    if (text.size() != bytes.size())
        return false;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (characters_[static_cast<unsigned char>(bytes[i])] != text[i])
            return false;
    return true;
}

QByteArray CodePage::FromUnicode(QStringView text, bool* changed) const
{
    const std::string bytes = Encode(text, changed);
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

QString CodePage::ToUnicode(std::string_view bytes) const
{
    QString text(qsizetype(bytes.size()), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (std::size_t i = 0; i < bytes.size(); ++i)
        out[i] = characters_[static_cast<unsigned char>(bytes[i])];
    return text;
}

const CodePage& FileCodePage()
{
    return Current();
}

void SetFileCodePage(const CodePage& codePage)
{
    Current() = codePage;
}
