/*
 * Tests XPathSpec path handling in memory (separators, names, length limits, appending and
 * parents) and on disk, where Create builds folder chains and empty files and Delete removes whole
 * trees. RaisedMessage turns a raised XException into its message so a test can compare the text.
 * TempFolder gives each disk test a fresh temporary folder.
 */
#include "foundation/XException.h"
#include "foundation/XFile.h"
#include "foundation/XPathSpec.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <QFileInfo>

#include <functional>
#include <string>
#include <unistd.h>
#include <sys/stat.h>
#include <vector>

namespace {

std::string RaisedMessage(const std::function<void()>& action)
{
    try {
        action();
    } catch (const XException& e) {
        return e.what();
    }
    // Returned when the action raises nothing, so a missing exception shows up as a text mismatch.
    return "(nothing raised)";
}

class TempFolder : public ::testing::Test
{
protected:
    XPathSpec Spec(const std::string& relative) const
    {
        return XPathSpec(dir_.path().toStdString() + "/" + relative);
    }

    QTemporaryDir dir_;
};

TEST(XPathSpec, SetNotesTheNameAndAdaptsTheSeparator)
{
    // Backslashes become slashes, and the name is what follows the last slash. A trailing slash
    // marks a folder with an empty name.
    const XPathSpec file("C:\\Data\\Export\\file.pef");
    EXPECT_EQ(file.Path(), "C:/Data/Export/file.pef");
    EXPECT_EQ(file.Name(), "file.pef");
    EXPECT_EQ(file.FolderPart(), "C:/Data/Export/");
    EXPECT_FALSE(file.IsFolder());

    const XPathSpec folder("/var/lib/x/");
    EXPECT_TRUE(folder.IsFolder());
    EXPECT_EQ(folder.Name(), "");

    EXPECT_EQ(RaisedMessage([] { XPathSpec("./here"); }), "No support for relative paths: ./here");
    EXPECT_EQ(RaisedMessage([] { XPathSpec("../up"); }), "No support for relative paths: ../up");
    // A path of 259 characters is accepted and one of 260 raises.
    EXPECT_NO_THROW(XPathSpec("/" + std::string(258, 'a')));
    EXPECT_THROW(XPathSpec("/" + std::string(259, 'a')), XException);
}

TEST(XPathSpec, AppendReplacesTheName)
{
    const struct {
        const char* base;
        const char* name;
        const char* expected;
    } cases[] = {
        {"/a/b/old.txt", "new.txt", "/a/b/new.txt"},
        {"/a/b/", "new.txt", "/a/b/new.txt"},
        {"/a/b", "c", "/a/c"},
        {"volume", "name", "volume/name"},
        {"/a/", "sub/", "/a/sub/"},
    };
    // Append replaces whatever follows the last slash, so "/a/b" loses b as a name; a path with no
    // slash keeps all of it and gains a separator.
    for (const auto& c : cases) {
        XPathSpec spec(c.base);
        spec.Append(c.name);
        EXPECT_EQ(spec.Path(), c.expected);
    }
    XPathSpec spec("/a/");
    spec.Append("sub/");
    spec.Append("file");
    EXPECT_EQ(spec.Name(), "file");
}

TEST(XPathSpec, AppendBeyondTheLimitNamesLengthAndRoom)
{
    XPathSpec spec("/data/"); // 6 characters: room for 253
    EXPECT_NO_THROW(spec.Append(std::string(253, 'n')));
    spec.Set("/data/");
    // The message gives the appended length and the room left, and a refused append leaves the
    // path unchanged.
    EXPECT_EQ(RaisedMessage([&] { spec.Append(std::string(254, 'n')); }),
              "Appended length (254) would make path length exceed maximum 253.");
    EXPECT_EQ(spec.Path(), "/data/");
}

TEST(XPathSpec, ParentAndMakeFolder)
{
    XPathSpec parent;
    // The parent of a file is its folder and that of a folder is the folder above; the root has
    // none.
    ASSERT_TRUE(XPathSpec("/a/b/c.txt").Parent(parent));
    EXPECT_EQ(parent.Path(), "/a/b/");
    ASSERT_TRUE(XPathSpec("/a/b/").Parent(parent));
    EXPECT_EQ(parent.Path(), "/a/");
    ASSERT_TRUE(XPathSpec("/a/").Parent(parent));
    EXPECT_EQ(parent.Path(), "/");
    EXPECT_FALSE(XPathSpec("/").Parent(parent));

    XPathSpec spec("/a/b");
    spec.MakeFolder();
    EXPECT_EQ(spec.Path(), "/a/b/");
    EXPECT_TRUE(spec.IsFolder());
}

using XPathSpecFiles = TempFolder;

TEST_F(XPathSpecFiles, CreateMakesTheFolderChainAndEmptyFiles)
{
    const XPathSpec deep = Spec("one/two/three/");
    deep.Create();
    EXPECT_TRUE(deep.Exists());
    EXPECT_NO_THROW(deep.Create()); // an existing folder is left alone

    const XPathSpec file = Spec("one/two/three/empty.txt");
    file.Create();
    EXPECT_TRUE(file.Exists());
    EXPECT_EQ(QFileInfo(QString::fromStdString(file.Path())).size(), 0);

    const XPathSpec orphan = Spec("missing/file.txt");
    // Unlike XFile's Open, Create of a file in a missing folder raises instead of making the
    // folder.
    EXPECT_EQ(RaisedMessage([&] { orphan.Create(); }), "Error creating spec: " + orphan.Path());
    EXPECT_FALSE(XPathSpec().Exists());
}

class RecordingProgress : public XDeleteProgress
{
public:
    void FilesDeleted(std::uint32_t count) override { counts.push_back(count); }
    std::vector<std::uint32_t> counts;
};

TEST_F(XPathSpecFiles, DeleteRemovesTheTreeWithReadOnlyEntries)
{
    const XPathSpec root = Spec("tree/");
    for (const char* name : {"tree/a.txt", "tree/sub/b.txt", "tree/sub/deeper/c.txt", "tree/locked/d.txt"}) {
        XFile file;
        file.Open(Spec(name), XFile::OpenWrite);
        file.Write("x", 1);
    }
    // A read-only file and a folder whose mode forbids removing its entries check that Delete
    // still removes both.
    chmod(Spec("tree/sub/b.txt").c_str(), 0444);
    chmod(Spec("tree/locked").c_str(), 0555);

    // A link out of the tree must be removed, not followed.
    XFile kept;
    kept.Open(Spec("outside/keep.txt"), XFile::OpenWrite);
    kept.Close();
    ASSERT_EQ(symlink(Spec("outside").c_str(), Spec("tree/link").c_str()), 0);

    RecordingProgress progress;
    root.Delete(&progress);
    EXPECT_FALSE(root.Exists());
    EXPECT_TRUE(Spec("outside/keep.txt").Exists());
    // Each reported count stays within the five entries of the tree: four files and the link.
    for (std::size_t i = 0; i < progress.counts.size(); ++i)
        EXPECT_LE(progress.counts[i], 5u);

    const XPathSpec file = Spec("outside/keep.txt");
    chmod(file.c_str(), 0444);
    file.Delete();
    EXPECT_FALSE(file.Exists());
    EXPECT_NO_THROW(file.Delete()); // nothing to delete
}

} // namespace
