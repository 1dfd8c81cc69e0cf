#include "dataaccess/ConnectionPassword.h"

#include <string>

XString HidePassword(const XString& connectionString)
{
    std::string text = connectionString.Std();
    for (const char* key : {"Password=", "PASSWORD=", "PWD=", "Pwd="}) {
        const std::size_t at = text.find(key);
        if (at == std::string::npos)
            continue;
        std::size_t i = at + std::char_traits<char>::length(key);
        if (i < text.size() && (text[i] == '"' || text[i] == '{')) {
            // A quoted value may hold ";" and doubled closing marks; hide all of it.
            const char close = text[i] == '"' ? '"' : '}';
            text[i++] = '*';
            while (i < text.size()) {
                if (text[i] == close && !(i + 1 < text.size() && text[i + 1] == close)) {
                    text[i] = '*';
                    break;
                }
                if (text[i] == close)
                    text[i++] = '*';
                text[i++] = '*';
            }
        } else {
            for (; i < text.size() && text[i] != ';' && text[i] != '"'; ++i)
                text[i] = '*';
        }
        break;
    }
    return XString(std::move(text));
}
