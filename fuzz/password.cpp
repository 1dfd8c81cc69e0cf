// Fuzzes the decoding of the host's encoded passwords (the `pwdencode` option) and the choice of
// the symbol alphabet from the environment.
//
// Input: the first 16 bytes are a candidate alphabet, the rest an encoded or plain text, both read as
// characters of the files' code page (Windows-1252), whose character codes the encoding carries.
//
// Checks: decoding any text never fails and gives half as many characters (none for an odd count);
// with a valid alphabet, decoding what encoding wrote gives the plain text back, and encoding what
// decoding read gives the symbols back when they all belong to the alphabet; an alphabet from the
// environment is used only when it is valid.

#include "FuzzSupport.h"

#include "app/PasswordDecoder.h"
#include "foundation/CodePage.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::size_t alphabetSize = std::min<std::size_t>(16, size);
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const QString candidate = FileCodePage().ToUnicode(bytes.substr(0, alphabetSize));
    const QString text = FileCodePage().ToUnicode(bytes.substr(alphabetSize));
    const QString fallback = QString::fromLatin1(PasswordDecoder::kDefaultAlphabet);
    const std::string what = fuzz::Printable(fuzz::AsText(data, size));

    for (const QString& alphabet : {candidate, fallback}) {
        const auto decoded = PasswordDecoder::decode(text, alphabet);
        FUZZ_CHECK(decoded.has_value() == (text.size() % 2 == 0), what);
        if (decoded)
            FUZZ_CHECK(decoded->size() == text.size() / 2, what);
        if (!PasswordDecoder::isValidAlphabet(alphabet))
            continue;
        const QString encoded = PasswordDecoder::encode(text, alphabet);
        FUZZ_CHECK(encoded.size() == 2 * text.size(), what);
        FUZZ_CHECK(PasswordDecoder::decode(encoded, alphabet) == text, what);
        const bool allSymbols = std::all_of(text.begin(), text.end(), [&](QChar c) { return alphabet.contains(c); });
        if (decoded && allSymbols)
            FUZZ_CHECK(PasswordDecoder::encode(*decoded, alphabet) == text, what);
    }

    // The environment cannot hold a zero byte.
    if (candidate.contains(QChar(0)))
        return 0;
    qputenv(PasswordDecoder::kAlphabetVariable, candidate.toUtf8());
    QString problem;
    const QString chosen = PasswordDecoder::alphabet(&problem);
    FUZZ_CHECK(PasswordDecoder::isValidAlphabet(chosen), what);
    FUZZ_CHECK(chosen == candidate || chosen == fallback, what);
    FUZZ_CHECK(problem.isEmpty() == (chosen == candidate || candidate.isEmpty()), what);
    return 0;
}
