#pragma once

#include "foundation/XString.h"
#include "writer/SchoolConfigEntryList.h"

#include <string_view>
#include <vector>

// The small XML dialect of SchoolConfig.xml: a root element "SchoolConfig" holding one empty
// element per line with one attribute, every line ending in CR LF, no declaration.
//
// Values are written with the five XML entities and "&#13;"/"&#10;" for line ends, so that a
// double quote, "<", ">", "&" or a line end reads back unchanged; older files without escaping read
// as before unless a value happens to contain an entity text.
namespace SchoolConfigXml {

// One element after the root, as the tolerant reader sees it: its name and its first attribute.
struct Element
{
    XString name;
    bool hasAttribute = false;
    XString attribute;
    XString value; // entities resolved
};

// The whole file's text for the entries, in list order.
XString Write(const SchoolConfigEntryList& entries);

// The elements inside the root, in file order. Empty when the text has no "SchoolConfig" root as
// its first tag, or ends before the root's end tag (a cut-off file is not trusted at all).
std::vector<Element> Read(std::string_view text);

XString EscapeValue(std::string_view value);
XString UnescapeValue(std::string_view value);

} // namespace SchoolConfigXml
