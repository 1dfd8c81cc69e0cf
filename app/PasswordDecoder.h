#pragma once

#include <QString>

#include <optional>

// The host sends password values as pairs of symbols over a private 16-symbol alphabet that it
// shares with the bridge. The encoding only keeps passwords from being read at a glance on a
// command line; it is not encryption.
class PasswordDecoder {
public:
    // The environment variable that overrides the alphabet, and the alphabet used without it.
    static constexpr const char* kAlphabetVariable = "ARDENTIS_PASSWORD_ALPHABET";
    static constexpr const char* kDefaultAlphabet = "0123456789ABCDEF";

    // The alphabet in force: the variable's value when it holds 16 distinct characters, else the
    // default. `problem` receives why a set variable was refused.
    static QString alphabet(QString* problem = nullptr);

    static bool isValidAlphabet(const QString& alphabet);

    // Each symbol pair gives the character code 16 × first + second (positions in the alphabet; a
    // symbol outside it counts as 3), a character of the files' code page (FileCodePage): with
    // Windows-1252, E4 is "ä" and 80 is "€". An odd number of symbols is not a valid encoding.
    static std::optional<QString> decode(const QString& encoded, const QString& alphabet);

    // The host's side: the code page's character codes of the text.
    static QString encode(const QString& plain, const QString& alphabet);
};
