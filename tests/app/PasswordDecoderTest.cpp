// The encoded password values the host sends, and the setting that names their alphabet.
#include "app/PasswordDecoder.h"

#include <gtest/gtest.h>

namespace {
const QString kHex = QStringLiteral("0123456789ABCDEF");
const QString kOther = QStringLiteral("KQBRMZPWDFHJNTVX");

class AlphabetVariable {
public:
    explicit AlphabetVariable(const QByteArray& value) { qputenv(PasswordDecoder::kAlphabetVariable, value); }
    ~AlphabetVariable() { qunsetenv(PasswordDecoder::kAlphabetVariable); }
};
}

TEST(PasswordDecoder, DecodesSymbolPairs)
{
    EXPECT_EQ(PasswordDecoder::decode("733363726574", kHex), QString("s3cret"));
    EXPECT_EQ(PasswordDecoder::decode("", kHex), QString(""));
    // Codes above 127 are characters of the files' code page, Windows-1252 by default: E9 is "é", 80 is "€"
    // (Latin-1 would give a control character), and an unassigned 81 keeps its code.
    EXPECT_EQ(PasswordDecoder::decode("E9", kHex), QString(QChar(0xE9)));
    EXPECT_EQ(PasswordDecoder::decode("E47D3B80", kHex), QString::fromUtf16(u"\u00E4};\u20AC"));
    EXPECT_EQ(PasswordDecoder::decode("81", kHex), QString(QChar(0x81)));
    // A symbol outside the alphabet counts as position 3: "z3" is 16*3+3 = 0x33 = '3'.
    EXPECT_EQ(PasswordDecoder::decode("z3", kHex), QString("3"));
    // Lower-case hex is outside the default alphabet.
    EXPECT_EQ(PasswordDecoder::decode("6a", kHex), QString(QChar(0x63)));
}

TEST(PasswordDecoder, OddLengthIsNotAnEncoding)
{
    EXPECT_FALSE(PasswordDecoder::decode("ABC", kHex).has_value());
}

TEST(PasswordDecoder, EncodeIsTheInverse)
{
    for (const QString& alphabet : {kHex, kOther}) {
        const QString plain = QString::fromUtf16(u"p@ss w\u00f6rd\t;{}\u20AC");
        EXPECT_EQ(PasswordDecoder::decode(PasswordDecoder::encode(plain, alphabet), alphabet), plain);
    }
}

TEST(PasswordDecoder, AlphabetComesFromTheSettingWhenValid)
{
    qunsetenv(PasswordDecoder::kAlphabetVariable);
    EXPECT_EQ(PasswordDecoder::alphabet(), kHex);
    {
        AlphabetVariable set(kOther.toLatin1());
        QString problem;
        EXPECT_EQ(PasswordDecoder::alphabet(&problem), kOther);
        EXPECT_TRUE(problem.isEmpty());
    }
    for (const QByteArray bad : {QByteArray("ABC"), QByteArray("AACDEFGHIJKLMNOP")}) {
        AlphabetVariable set(bad);
        QString problem;
        EXPECT_EQ(PasswordDecoder::alphabet(&problem), kHex);
        EXPECT_FALSE(problem.isEmpty());
    }
}
