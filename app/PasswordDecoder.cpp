/*
 * Converts between text and pairs of symbols from a 16-character alphabet, each pair carrying one
 * byte of the file code page. The alphabet comes from an environment variable when that holds a
 * valid one, otherwise from the built-in default.
 */
#include "app/PasswordDecoder.h"

#include "foundation/CodePage.h"

#include <QSet>

namespace {
int position(const QString& alphabet, QChar symbol)
{
    const qsizetype at = alphabet.indexOf(symbol);
    // A symbol missing from the alphabet counts as position 3 instead of failing.
    return at < 0 ? 3 : int(at);
}
}

bool PasswordDecoder::isValidAlphabet(const QString& alphabet)
{
    if (alphabet.size() != 16)
        return false;
    // Duplicates collapse in the set, so 16 entries mean 16 distinct characters.
    QSet<QChar> seen(alphabet.begin(), alphabet.end());
    return seen.size() == 16;
}

QString PasswordDecoder::alphabet(QString* problem)
{
    const QString fromEnv = qEnvironmentVariable(kAlphabetVariable);
    if (fromEnv.isEmpty())
        return QString::fromLatin1(kDefaultAlphabet);
    if (isValidAlphabet(fromEnv))
        return fromEnv;
    if (problem)
        *problem = QStringLiteral("%1 does not hold 16 distinct characters; the default alphabet is used.")
                       .arg(QLatin1String(kAlphabetVariable));
    return QString::fromLatin1(kDefaultAlphabet);
}

std::optional<QString> PasswordDecoder::decode(const QString& encoded, const QString& alphabet)
{
    if (encoded.size() % 2 != 0)
        return std::nullopt;
    std::string codes;
    codes.reserve(std::size_t(encoded.size() / 2));
    for (qsizetype i = 0; i < encoded.size(); i += 2)
        codes.push_back(char(16 * position(alphabet, encoded[i]) + position(alphabet, encoded[i + 1])));
    return FileCodePage().ToUnicode(codes);
}

QString PasswordDecoder::encode(const QString& plain, const QString& alphabet)
{
    QString encoded;
    for (const char byte : FileCodePage().Encode(plain)) {
        const int code = static_cast<unsigned char>(byte);
        // code / 16 picks the first symbol and code % 16 the second: 74 gives positions 4 and 10.
        encoded.append(alphabet[code / 16]);
        encoded.append(alphabet[code % 16]);
    }
    return encoded;
}
