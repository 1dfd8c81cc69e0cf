/*
 * Tests XFile over paths in a temporary folder, opened with combinations of OpenRead, OpenWrite
 * and OpenAppend. It checks how the flags treat existing content and how position and size follow
 * writes and seeks. It also checks that a cached read matches the file and sees writes made
 * through the same handle, and which messages failures carry.
 */
#include "foundation/XException.h"
#include "foundation/XFile.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <string>

namespace {

class XFileTest : public ::testing::Test
{
protected:
    XPathSpec Spec(const std::string& relative) const
    {
        return XPathSpec(dir_.path().toStdString() + "/" + relative);
    }

    // Sizes the buffer from Size, so a short Read fails the expectation.
    std::string Contents(const XPathSpec& spec) const
    {
        XFile file;
        file.Open(spec, XFile::OpenRead);
        std::string text(std::size_t(file.Size()), '\0');
        EXPECT_EQ(file.Read(text.data(), text.size()), text.size());
        return text;
    }

    void WriteFile(const XPathSpec& spec, unsigned flags, const std::string& text) const
    {
        XFile file;
        file.Open(spec, flags);
        file.Write(text.data(), text.size());
        file.Close();
    }

    QTemporaryDir dir_;
};

TEST_F(XFileTest, OpeningCreatesTheFolderChain)
{
    const XPathSpec spec = Spec("new/folder/chain/out.pef");
    WriteFile(spec, XFile::OpenWrite, "data");
    EXPECT_EQ(Contents(spec), "data");
}

TEST_F(XFileTest, WriteEmptiesAndWriteAppendKeeps)
{
    const XPathSpec spec = Spec("file.txt");
    // OpenWrite alone empties the file and OpenAppend keeps it, while adding OpenRead keeps it but
    // writes from the start.
    WriteFile(spec, XFile::OpenWrite, "first");
    WriteFile(spec, XFile::OpenWrite | XFile::OpenAppend, "+second");
    EXPECT_EQ(Contents(spec), "first+second");
    WriteFile(spec, XFile::OpenWrite, "new");
    EXPECT_EQ(Contents(spec), "new");
    WriteFile(spec, XFile::OpenRead | XFile::OpenWrite, "N"); // overwrites in place from the start
    EXPECT_EQ(Contents(spec), "New");
}

TEST_F(XFileTest, PositionAndSizeFollowWrites)
{
    XFile file;
    file.Open(Spec("p.txt"), XFile::OpenWrite | XFile::OpenRead);
    file.Write("abcdef", 6);
    EXPECT_EQ(file.Position(), 6);
    EXPECT_EQ(file.Size(), 6);
    // Writing inside the file moves the position but leaves the size at 6, since no byte goes past
    // the end.
    file.Seek(2);
    file.Write("XY", 2);
    EXPECT_EQ(file.Position(), 4);
    EXPECT_EQ(file.Size(), 6);
    file.Seek(0);
    char text[7] = {};
    EXPECT_EQ(file.Read(text, 6), 6u);
    EXPECT_STREQ(text, "abXYef");
}

TEST_F(XFileTest, CachedReadsMatchTheFile)
{
    std::string data;
    for (int i = 0; i < 5000; ++i)
        data += char('a' + i % 26);
    const XPathSpec spec = Spec("big.txt");
    WriteFile(spec, XFile::OpenWrite, data);

    XFile file;
    // The third argument turns the read cache on. The listed sizes sum to 3833 bytes, and the loop
    // reads the rest until Read returns 0.
    file.Open(spec, XFile::OpenRead, true);
    EXPECT_EQ(file.Size(), 5000);
    std::string read;
    char chunk[1500];
    // Small reads across cache boundaries, then one larger than the cache, then the tail.
    for (std::size_t size : {1u, 7u, 1000u, 300u, 1024u, 1500u, 1u}) {
        const std::size_t n = file.Read(chunk, size);
        read.append(chunk, n);
    }
    while (std::size_t n = file.Read(chunk, 700))
        read.append(chunk, n);
    EXPECT_EQ(read, data);

    // A write through the same file is seen by later cached reads.
    XFile both;
    both.Open(spec, XFile::OpenRead | XFile::OpenWrite, true);
    both.Read(chunk, 10);
    both.Seek(0);
    both.Write("ZZ", 2);
    both.Seek(0);
    ASSERT_EQ(both.Read(chunk, 3), 3u);
    // The data starts with "abc", so "ZZc" shows the write replaced the first two bytes the cache
    // had already read.
    EXPECT_EQ(std::string(chunk, 3), "ZZc");
}

TEST_F(XFileTest, FailuresNameThePath)
{
    XFile file;
    const XPathSpec folder = Spec("folder/");
    try {
        // A path ending in a separator names a folder, which Open refuses as a non-file.
        file.Open(folder, XFile::OpenWrite);
        FAIL();
    } catch (const XException& e) {
        EXPECT_EQ(std::string(e.what()), "Can't open non-file: " + folder.Path());
    }

    XPathSpec blocked = Spec("dir");
    blocked.MakeFolder();
    blocked.Create();
    const XPathSpec asFile = Spec("dir"); // a folder opened as a file for writing
    try {
        file.Open(asFile, XFile::OpenWrite);
        FAIL();
    } catch (const XException& e) {
        // A failure carrying a system error puts its code both in the message and in Code.
        EXPECT_EQ(std::string(e.what()), "Could not open file ( " + std::to_string(e.Code()) + " ): " + asFile.Path());
        EXPECT_NE(e.Code(), 0);
    }

    file.Open(Spec("readonly.txt"), XFile::OpenRead);
    try {
        // Writing through a handle opened only for reading raises.
        file.Write("x", 1);
        FAIL();
    } catch (const XException& e) {
        EXPECT_EQ(std::string(e.what()), "Error writing to file: " + Spec("readonly.txt").Path());
    }
}

} // namespace
