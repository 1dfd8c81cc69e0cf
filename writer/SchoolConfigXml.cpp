#include "writer/SchoolConfigXml.h"

#include <charconv>
#include <optional>

namespace SchoolConfigXml {
namespace {

constexpr std::string_view RootName = "SchoolConfig";
constexpr std::string_view LineEnd = "\r\n";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

// Reads the text of a tag a character at a time; reaching the end of the text means the file was
// cut off.
class Scanner
{
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    bool AtEnd() const { return pos_ >= text_.size(); }
    // The character n places before the current one, or zero before the start.
    char Previous(std::size_t n) const { return pos_ >= n ? text_[pos_ - n] : '\0'; }
    char Peek() const { return text_[pos_]; }
    void Skip() { ++pos_; }

    void SkipWhiteSpace()
    {
        while (!AtEnd() && (IsBlank(Peek()) || IsLineEnd(Peek())))
            ++pos_;
    }

    // Characters up to (not including) the first one for which stop is true, or to the end.
    template <class Stop>
    std::string_view TakeUntil(Stop stop)
    {
        std::size_t start = pos_;
        while (!AtEnd() && !stop(Peek()))
            ++pos_;
        return text_.substr(start, pos_ - start);
    }

    // Moves past the next "<"; false when there is none.
    bool NextTagStart()
    {
        std::size_t lt = text_.find('<', pos_);
        if (lt == std::string_view::npos)
            return false;
        pos_ = lt + 1;
        return true;
    }

    // Moves past the next ">"; false when the tag is never closed.
    bool SkipTagEnd()
    {
        std::size_t gt = text_.find('>', pos_);
        if (gt == std::string_view::npos)
            return false;
        pos_ = gt + 1;
        return true;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

std::string_view TakeName(Scanner& scanner)
{
    return scanner.TakeUntil([](char c) { return IsBlank(c) || IsLineEnd(c) || c == '/' || c == '>'; });
}

// The first attribute of a tag whose name has just been read: a name up to "=" and a value that is
// either enclosed in double quotes or ends at a blank, "/" or ">"; a line end ends either.
void ReadFirstAttribute(Scanner& scanner, Element& element)
{
    scanner.SkipWhiteSpace();
    if (scanner.AtEnd() || scanner.Peek() == '/' || scanner.Peek() == '>')
        return;
    element.hasAttribute = true;
    element.attribute = XString(scanner.TakeUntil(
        [](char c) { return c == '=' || IsBlank(c) || IsLineEnd(c) || c == '/' || c == '>'; }));
    if (scanner.AtEnd() || scanner.Peek() != '=')
        return;
    scanner.Skip();
    std::string_view raw;
    if (!scanner.AtEnd() && scanner.Peek() == '"') {
        scanner.Skip();
        raw = scanner.TakeUntil([](char c) { return c == '"' || IsLineEnd(c); });
        if (!scanner.AtEnd() && scanner.Peek() == '"')
            scanner.Skip();
    } else {
        raw = scanner.TakeUntil([](char c) { return IsBlank(c) || IsLineEnd(c) || c == '/' || c == '>'; });
    }
    element.value = UnescapeValue(raw);
}

// The byte that a character reference or one of the five entities at the start of text stands for,
// and the reference's length; none for anything else, which then stays as written.
std::optional<std::pair<char, std::size_t>> Entity(std::string_view text)
{
    static constexpr std::pair<std::string_view, char> Named[] = {
        {"&amp;", '&'}, {"&quot;", '"'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&apos;", '\''}};
    for (const auto& [name, byte] : Named) {
        if (text.starts_with(name))
            return std::pair{byte, name.size()};
    }
    if (!text.starts_with("&#"))
        return std::nullopt;
    std::size_t semicolon = text.find(';');
    if (semicolon == std::string_view::npos || semicolon < 3)
        return std::nullopt;
    std::string_view digits = text.substr(2, semicolon - 2);
    int base = 10;
    if (digits[0] == 'x' || digits[0] == 'X') {
        digits.remove_prefix(1);
        base = 16;
    }
    unsigned value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    // Values are 8-bit text, so only references to single bytes stand for a character.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || value > 0xff)
        return std::nullopt;
    return std::pair{static_cast<char>(value), semicolon + 1};
}

} // namespace

XString EscapeValue(std::string_view value)
{
    std::string escaped;
    escaped.reserve(value.size());
    for (char c : value) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '"': escaped += "&quot;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '\r': escaped += "&#13;"; break;
        case '\n': escaped += "&#10;"; break;
        default: escaped += c;
        }
    }
    return XString(std::move(escaped));
}

XString UnescapeValue(std::string_view value)
{
    std::string text;
    text.reserve(value.size());
    for (std::size_t i = 0; i < value.size();) {
        if (value[i] == '&') {
            if (auto entity = Entity(value.substr(i))) {
                text += entity->first;
                i += entity->second;
                continue;
            }
        }
        text += value[i++];
    }
    return XString(std::move(text));
}

XString Write(const SchoolConfigEntryList& entries)
{
    std::string text;
    text.append("<").append(RootName).append(">").append(LineEnd);
    for (const SchoolConfigEntry& entry : entries) {
        text.append("<").append(entry.Element().View()).append(" ").append(entry.Attribute().View());
        text.append("=\"").append(EscapeValue(entry.Value().View()).View()).append("\"/>").append(LineEnd);
    }
    text.append("</").append(RootName).append(">").append(LineEnd);
    return XString(std::move(text));
}

std::vector<Element> Read(std::string_view text)
{
    Scanner scanner(text);
    std::vector<Element> elements;
    bool inRoot = false;
    while (scanner.NextTagStart()) {
        if (scanner.AtEnd())
            return {};
        char first = scanner.Peek();
        if (first == '/') {
            scanner.Skip();
            std::string_view name = TakeName(scanner);
            if (!scanner.SkipTagEnd())
                return {};
            if (inRoot && name == RootName)
                return elements;
            continue;
        }
        if (first == '?' || first == '!') {
            if (!scanner.SkipTagEnd())
                return {};
            continue;
        }
        std::string_view name = TakeName(scanner);
        if (!inRoot) {
            if (name != RootName)
                return {};
            inRoot = true;
            if (!scanner.SkipTagEnd())
                return {};
            // The root may be empty: <SchoolConfig/>.
            if (scanner.Previous(2) == '/')
                return elements;
            continue;
        }
        Element element;
        element.name = XString(name);
        ReadFirstAttribute(scanner, element);
        if (!scanner.SkipTagEnd())
            return {};
        elements.push_back(std::move(element));
    }
    // The root's end tag never came: the file was cut off or is not this state file.
    return {};
}

} // namespace SchoolConfigXml
