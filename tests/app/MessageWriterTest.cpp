// Protocol lines: formats, the missing queue and the list-type check.
#include "app/SISMessageWriter.h"

#include <QBuffer>

#include <functional>

#include <gtest/gtest.h>

namespace {
// One table row: name becomes the test's suffix, calls drives a fresh writer, and out and err are
// the exact bytes expected on the two devices, so a stray or missing newline fails the case.
struct WriterCase {
    const char* name;
    std::function<void(SISMessageWriter&)> calls;
    const char* out;
    const char* err;
};

// Parameterised fixture with no state of its own; every row gets new buffers and a new writer from
// the test body.
class MessageWriterTest : public ::testing::TestWithParam<WriterCase> {};
}

TEST_P(MessageWriterTest, WritesTheLines)
{
    // Both buffers are opened before the writer is built so that everything it writes is captured,
    // and nothing carries over between rows.
    QBuffer out;
    QBuffer err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    SISMessageWriter writer(&out, &err);
    // The whole content of each device is compared, so the calls decide both what is written and
    // on which stream.
    GetParam().calls(writer);
    EXPECT_EQ(out.data().toStdString(), GetParam().out);
    EXPECT_EQ(err.data().toStdString(), GetParam().err);
}

// The last argument names each instance after WriterCase::name, so names must be unique and usable
// as gtest identifiers.
INSTANTIATE_TEST_SUITE_P(
    Lines, MessageWriterTest,
    ::testing::Values(
        WriterCase{"ProgressTotals",
                   [](SISMessageWriter& w) {
                       // A zero total is still printed as a field; leaving the argument out writes
                       // the bare tag with no tab.
                       w.outProgress("start_progress", 0);
                       w.outProgress("end_progress");
                       w.outSetting("start_setting");
                       w.outSetting("start_setting", 2);
                   },
                   "start_progress\t0\nend_progress\nstart_setting\nstart_setting\t2\n", ""},
        WriterCase{"Increments",
                   [](SISMessageWriter& w) {
                       // Empty text gives a bare "inc_progress" line. The expected output shows an
                       // empty warning also produces a bare "inc_progress" line rather than a
                       // "warn_progress" one.
                       w.outProgress_increment("");
                       w.outProgress_increment("Reading Look up Tables");
                       w.outProgress_warning("");
                       w.outProgress_warning("Slow");
                   },
                   "inc_progress\ninc_progress\tReading Look up Tables\ninc_progress\nwarn_progress\tSlow\n", ""},
        WriterCase{"TestPutsGroupBeforeOutcome",
                   [](SISMessageWriter& w) { w.outTest("success", "connection", "Connection Successful."); },
                   "test\tconnection\tsuccess\tConnection Successful.\n", ""},
        WriterCase{"MissingOnceThenWarning",
                   [](SISMessageWriter& w) {
                       // The repeated dsn call adds no second line. Missing lines go to err in
                       // first-seen order (dsn, then user), while the warning goes to out.
                       w.outMissing("dsn", "ODBC DSN missing or blank.");
                       w.outMissing("dsn", "ODBC DSN missing or blank.");
                       w.outMissing("user", "Username missing or blank.");
                       w.outWarning("connection", "Required parameter missing.");
                   },
                   "warning\tconnection\tRequired parameter missing.\n",
                   "missing\tdsn\tODBC DSN missing or blank.\nmissing\tuser\tUsername missing or blank.\n"},
        WriterCase{"ClearedMissingNeverShows",
                   [](SISMessageWriter& w) {
                       w.outMissing("dsn", "ODBC DSN missing or blank.");
                       // clearMessages drops the queued dsn line, so err holds only the error;
                       // errors go to err, not out.
                       w.clearMessages();
                       w.outError("App Problem", "boom");
                   },
                   "", "error\tApp Problem\tboom\n"},
        WriterCase{"UnknownListType",
                   [](SISMessageWriter& w) {
                       // "tree" is refused as a list type: out gets nothing and err gets one error
                       // line. "school_list" is written with its empty last field, which leaves a
                       // trailing tab.
                       w.outList("tree", "school", "1", "One", "");
                       w.outList("school_list", "school", "1", "One", "");
                   },
                   "school_list\tschool\t1\tOne\t\n", "error\tlist\tList type not set up.\n"},
        WriterCase{"OtherFormats",
                   [](SISMessageWriter& w) {
                       // Each call writes its tag and then its arguments joined by tabs; an empty
                       // last argument still leaves a trailing tab, as params, file, number and
                       // date show.
                       w.outVersion("a", "1", "2", "N", "g");
                       w.outParams("k", "edit", "Name", "Help", "");
                       w.outHiddenParam("k", "v", "d");
                       w.outTree("k", "d", "p", "n", "x");
                       w.outHidden("k", "t", "n", "h", "d");
                       w.outFile("k", "*.dat", "");
                       w.outNumber("k", "min=3", "");
                       w.outDate("k", "2009-09-08", "2010-06-18", "");
                       w.outStatus("success", "date", "m");
                       w.outManage("fail", "m");
                       // The optional fifth argument adds a field only when it is passed.
                       w.outSetting_increment("setting", "connection", "dsn", "N");
                       w.outSetting_increment("setting", "connection", "dsn", "N", "G");
                   },
                   "version\ta\t1\t2\tN\tg\nparams\tk\tedit\tName\tHelp\t\nhidden_param\tk\tv\td\ntree\tk\td\tp\tn\tx\n"
                   "hidden\tk\tt\tn\th\td\nfile\tk\t*.dat\t\nnumber\tk\tmin=3\t\ndate\tk\t2009-09-08\t2010-06-18\t\n"
                   "status\tsuccess\tdate\tm\nmanage\tfail\tm\nsetting\tconnection\tdsn\tN\n"
                   "setting\tconnection\tdsn\tN\tG\n",
                   ""}),
    [](const ::testing::TestParamInfo<WriterCase>& info) { return std::string(info.param.name); });
