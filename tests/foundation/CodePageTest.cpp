#include "foundation/CodePage.h"
#include "foundation/XException.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

std::string encoded(const CodePage& page, const std::u16string& text, bool* changed = nullptr)
{
    std::string out;
    const bool different = page.Append(text, out);
    if (changed)
        *changed = different;
    return out;
}

struct Conversion
{
    const char* name;
    const char* codePage;
    std::u16string text;
    std::string bytes;
    bool changed;
};

class CodePageConversion : public ::testing::TestWithParam<Conversion> {};

} // namespace

// Every character the code page holds keeps its own byte; one it lacks gets a best fit or "?" and
// marks the text as changed; the result never holds a byte sequence for one character.
TEST_P(CodePageConversion, GivesTheCodePagesBytes)
{
    const Conversion& c = GetParam();
    bool changed = false;
    EXPECT_EQ(encoded(CodePage(c.codePage), c.text, &changed), c.bytes);
    EXPECT_EQ(changed, c.changed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CodePageConversion,
    ::testing::Values(
        Conversion{"Ascii", "WINDOWS-1252", u"Plain text 0-9", "Plain text 0-9", false},
        Conversion{"Western", "WINDOWS-1252", u"Ren\u00E9e Strau\u00DF Mu\u00F1oz \u20AC", "Ren\xE9" "e Strau\xDF Mu\xF1oz \x80",
                   false},
        Conversion{"CurlyQuotesAndDash", "WINDOWS-1252", u"\u201CRennie\u201D \u2018x\u2019 \u2013", "\x93Rennie\x94 \x91x\x92 \x96",
                   false},
        Conversion{"BestFits", "WINDOWS-1252", u"\u0141ukasz K\u0151v\u00E1ri", "Lukasz Kov\xE1ri", true},
        Conversion{"NoFit", "WINDOWS-1252", u"\u674E Sunny \U0001F600", "? Sunny ?", true},
        Conversion{"UnpairedSurrogate", "WINDOWS-1252", std::u16string(u"a") + char16_t(0xD83D) + u"b", "a?b", true},
        Conversion{"NulKept", "WINDOWS-1252", std::u16string(u"a\0b", 3), std::string("a\0b", 3), false},
        Conversion{"CentralEuropean", "WINDOWS-1250", u"\u0141ukasz K\u0151v\u00E1ri", "\xA3ukasz K\xF5v\xE1ri", false},
        Conversion{"LatinNine", "ISO-8859-15", u"\u20AC \u00E9", "\xA4 \xE9", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The best fits do not depend on the locale the process runs under.
TEST(CodePage, BestFitsAreTheSameUnderEveryLocale)
{
    const CodePage page(CodePage::DefaultName);
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    for (const char* locale : {"C", "POSIX", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        std::setlocale(LC_ALL, locale);
        EXPECT_EQ(encoded(page, u"\u0141\u0151 \u00E9"), "Lo \xE9");
    }
    std::setlocale(LC_ALL, previous.c_str());
}

// A long text of best fits that expand ("½" is " 1/2") outgrows the first buffer and is still counted as
// changed and converted whole.
TEST(CodePage, ExpandingBestFitsAreConvertedWhole)
{
    const CodePage page("ISO-8859-2");
    const std::string half = encoded(page, u"\u00BD");
    ASSERT_GT(half.size(), 1u);
    std::string expected;
    for (int i = 0; i < 500; ++i)
        expected += half;
    expected += std::string(500, '\xA3');
    bool changed = false;
    EXPECT_EQ(encoded(page, std::u16string(500, u'\u00BD') + std::u16string(500, u'\u0141'), &changed), expected);
    EXPECT_TRUE(changed);
}

// Bytes read back as the code page's characters; a byte the code page leaves unassigned keeps its own
// code, and encodes back to itself, so the host's encoded password survives every byte.
TEST(CodePage, ReadsBytesAsItsCharactersAndBack)
{
    const CodePage page(CodePage::DefaultName);
    EXPECT_EQ(page.ToUnicode("\x80\xE4\x93\x81"), QString::fromUtf16(u"\u20AC\u00E4\u201C\u0081"));
    std::string all;
    for (int byte = 0; byte < 256; ++byte)
        all.push_back(char(byte));
    bool changed = true;
    EXPECT_EQ(page.Encode(page.ToUnicode(all), &changed), all);
    EXPECT_FALSE(changed);
    EXPECT_EQ(page.FromUnicode(QString::fromUtf16(u"Gr\u00FC\u00DFe \u0141")), QByteArray("Gr\xFC\xDF" "e L"));
}

// A setting that cannot describe one byte per character is refused with a reason, before any file is
// written with it.
TEST(CodePage, RefusesWhatIsNoSingleByteAsciiCodePage)
{
    struct Refusal
    {
        const char* name;
        const char* reason;
    };
    for (const Refusal& r : {Refusal{"NO-SUCH-CODE-PAGE", "does not know it"}, Refusal{"UTF-8", "not an 8-bit code page"},
                             Refusal{"UTF-16", "not an 8-bit code page"}, Refusal{"GBK", "not an 8-bit code page"},
                             Refusal{"UTF-7", "not an 8-bit code page"}, Refusal{"IBM037", "not ASCII"},
                             Refusal{"CP1252//IGNORE", "not a code page name"}, Refusal{"", "not a code page name"}}) {
        SCOPED_TRACE(r.name);
        try {
            CodePage page(r.name);
            ADD_FAILURE() << "accepted";
        } catch (const XException& error) {
            const std::string text = error.what();
            EXPECT_NE(text.find(r.reason), std::string::npos) << text;
            EXPECT_NE(text.find("ARDENTIS_CODEPAGE"), std::string::npos) << text;
        }
    }
}
