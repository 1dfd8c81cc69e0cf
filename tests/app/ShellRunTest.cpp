// The shell's hand-over to the task object: extraction mode, logSchema, decoded password, identity
// values. A recording task stands in for the export engine.
#include "app/BridgeBase.h"
#include "app/BridgeTaskBase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Records the values and mode of the last Execute call and counts the calls, so each test can tell
// whether the shell reached the task.
class RecordingTask : public BridgeTaskBase {
public:
    bool Execute(const ParamValues& values, int mode) override
    {
        seen = values;
        seenMode = mode;
        ++calls;
        return true;
    }
    ParamValues seen;
    // Starts at a value none of the tested modes use, so a missing call cannot pass for a real
    // mode.
    int seenMode = -99;
    int calls = 0;
};

class ShellRunTest : public ::testing::Test {
protected:
    // Restores Qt's default message handler so that no handler installed during a run outlives the
    // test.
    void TearDown() override { qInstallMessageHandler(nullptr); }

    // Runs one command line in process; the task stays inspectable afterwards.
    int run(QStringList arguments)
    {
        // Each run builds a new task and bridge. The bridge owns the task through the moved
        // unique_ptr, and task_ stays valid until the next run replaces bridge_.
        auto task = std::make_unique<RecordingTask>();
        task_ = task.get();
        bridge_ = std::make_unique<BridgeBase>(std::move(task));
        // argv[0] is the program path; the shell hands it to the task as "apppath".
        arguments.prepend(QStringLiteral("/opt/kestrelon/ardentis-extractor"));
        // The strings own the bytes argv points into and must outlive processCommandLine, which
        // receives argc and argv as main would.
        std::vector<std::string> storage;
        for (const QString& argument : arguments)
            storage.push_back(argument.toStdString());
        std::vector<char*> argv;
        for (std::string& s : storage)
            argv.push_back(s.data());
        return bridge_->processCommandLine(int(argv.size()), argv.data());
    }

    QStringList runArguments() const
    {
        // Every output and log path sits under the temporary folder, so runs leave nothing behind
        // once it is removed.
        return {"run", "--path=" + dir_.path() + "/out", "--logpath=" + dir_.path() + "/logs", "--dsn=Sample",
                "--user=reader", "--school=1", "--log=off"};
    }

    QTemporaryDir dir_;
    std::unique_ptr<BridgeBase> bridge_;
    RecordingTask* task_ = nullptr;
};

struct ModeCase {
    QStringList switches;
    int mode;
};
}

TEST_F(ShellRunTest, SwitchesChooseTheExtractionMode)
{
    // No switch or --all gives -1, --demo gives 1, and --att gives 2 even alongside --all. Each
    // row runs a new bridge, so calls is 1 every time.
    const std::vector<ModeCase> cases{{{}, -1},
                                      {{"--all"}, -1},
                                      {{"--demo"}, 1},
                                      {{"--att"}, 2},
                                      {{"--all", "--att"}, 2}};
    for (const ModeCase& c : cases) {
        EXPECT_EQ(run(runArguments() + c.switches), 0);
        ASSERT_EQ(task_->calls, 1);
        EXPECT_EQ(task_->seenMode, c.mode) << c.switches.join(' ').toStdString();
    }
}

// Together they would export nothing and report success: a usage error, before anything is touched.
TEST_F(ShellRunTest, AttWithDemoIsRefusedBeforeTheRun)
{
    // Exit code 1, the task is never called, and the output folder is not created.
    EXPECT_EQ(run(runArguments() + QStringList{"--demo", "--att"}), 1);
    EXPECT_EQ(task_->calls, 0);
    EXPECT_FALSE(QFileInfo::exists(dir_.path() + "/out"));
}

// logSchema is "true" on a first run and when the status file ends with "Extract Running". It is
// "false" only after a "SUCCEEDED" line. Each run then appends its own "Extract Running" line to
// the file.
TEST_F(ShellRunTest, LogSchemaIsFalseOnlyAfterSomeoneWroteSucceeded)
{
    const QString running = dir_.path() + "/out/BridgeStatus.tmp";
    EXPECT_EQ(run(runArguments()), 0);
    EXPECT_EQ(task_->seen.value("logSchema"), "true");
    // The previous run left "Extract Running": the schema is logged again.
    EXPECT_EQ(run(runArguments()), 0);
    EXPECT_EQ(task_->seen.value("logSchema"), "true");

    QFile status(running);
    ASSERT_TRUE(status.open(QIODevice::WriteOnly));
    status.write("2014/05/01 10:00:00\tSUCCEEDED\r\n");
    status.close();
    EXPECT_EQ(run(runArguments()), 0);
    EXPECT_EQ(task_->seen.value("logSchema"), "false");
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    EXPECT_TRUE(status.readAll().endsWith("\tExtract Running\r\n"));
}

TEST_F(ShellRunTest, TheTaskGetsDecodedPasswordAndIdentity)
{
    // The hex pairs 73 33 63 72 65 74 decode to "s3cret", and the encoded form wins over --pwd.
    // The task also receives identity values that are not on the command line.
    EXPECT_EQ(run(runArguments() << "--pwdencode=733363726574" << "--pwd=ignored"), 0);
    EXPECT_EQ(task_->seen.value("pwd"), "s3cret");
    EXPECT_EQ(task_->seen.value("appShortName_"), "Ardentis");
    EXPECT_EQ(task_->seen.value("appVersion_"), "2.2.1.2");
    EXPECT_EQ(task_->seen.value("appFinishedFile_"), "finished_bridge.tmp");
    EXPECT_EQ(task_->seen.value("apppath"), "/opt/kestrelon/ardentis-extractor");
    EXPECT_FALSE(task_->seen.value("appBuildDate_").isEmpty());
}

TEST_F(ShellRunTest, TheAlphabetSettingChangesTheDecoding)
{
    // Set just for this run and unset before the check, so the other tests use the default
    // alphabet.
    qputenv("ARDENTIS_PASSWORD_ALPHABET", "KQBRMZPWDFHJNTVX");
    // "s" = 0x73 = positions 7 and 3 = "WR".
    EXPECT_EQ(run(runArguments() << "--pwdencode=WR"), 0);
    qunsetenv("ARDENTIS_PASSWORD_ALPHABET");
    EXPECT_EQ(task_->seen.value("pwd"), "s");
}

TEST_F(ShellRunTest, ValidationNeverReachesTheTask)
{
    // A validate command returns 0 without ever calling the task.
    EXPECT_EQ(run(runArguments() << "--validate=0"), 0);
    EXPECT_EQ(task_->calls, 0);
}
