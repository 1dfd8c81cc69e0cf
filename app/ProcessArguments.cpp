/*
 * Blanks, in place, the values of the chosen options in the process's argument strings, in one
 * pass over argv after the program name.
 */
#include "app/ProcessArguments.h"

#include <cstring>
#include <string_view>

namespace {

void overwrite(char* text)
{
    std::memset(text, 'x', std::strlen(text));
}

} // namespace

void OverwriteOptionValues(int argc, char** argv, const QStringList& keys)
{
    bool valueFollows = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        // A bare "--key" sets valueFollows, and the next argument is its value. An argument
        // starting with "--" is another option and is left untouched.
        if (valueFollows && !argument.starts_with("--")) {
            overwrite(argv[i]);
            valueFollows = false;
            continue;
        }
        valueFollows = false;
        for (const QString& key : keys) {
            const std::string option = "--" + key.toStdString();
            if (argument == option)
                valueFollows = true;
            else if (argument.starts_with(option + "="))
                overwrite(argv[i] + option.size() + 1);
        }
    }
}
