#include "foundation/RowBytes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// The word-at-a-time test must agree with a byte-by-byte one for every length and position: a byte it
// missed would let a TAB or a line break split a record.
TEST(RowBytes, ControlBytesFoundAtEveryLengthAndPosition)
{
    std::mt19937 random(19);
    std::uniform_int_distribution<int> clean(14, 255); // high bytes and DEL included
    for (std::size_t length = 0; length <= 24; ++length) {
        std::string text(length, ' ');
        for (char& c : text)
            c = char(clean(random));
        EXPECT_FALSE(rowbytes::HasControlBelow14(text.data(), text.size())) << length;
        for (std::size_t at = 0; at < length; ++at) {
            for (const char control : {'\0', '\t', '\n', '\r', '\x0d', '\x01'}) {
                std::string marked = text;
                marked[at] = control;
                EXPECT_TRUE(rowbytes::HasControlBelow14(marked.data(), marked.size()))
                    << "length " << length << ", byte " << int(control) << " at " << at;
            }
        }
    }
}

TEST(RowBytes, AppendAddsAtTheEnd)
{
    QByteArray out("ab");
    rowbytes::Append(out, std::string_view("cd"));
    rowbytes::Append(out, 'e');
    rowbytes::Append(out, std::string_view());
    EXPECT_EQ(out, QByteArray("abcde"));
    EXPECT_EQ(out.constData()[out.size()], '\0');
}

} // namespace
