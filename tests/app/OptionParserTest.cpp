// The command-line grammar: how arguments become the command, switches and option values.
#include "app/OptionParser.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {
// A global, because qInstallMessageHandler takes a plain function pointer, which cannot capture
// test state.
QStringList warnings;

// Keeps every message whatever its type, so the rows can expect exact warning texts in order.
void recordWarning(QtMsgType, const QMessageLogContext&, const QString& message) { warnings.append(message); }

// One command line with the result expected from parse, and with the command, option values,
// switches and warnings expected after it.
struct ParseCase {
    const char* name;
    QStringList arguments;
    OptionParser::Result result;
    QString command;
    ParamValues values;  // expected values of the options below (null = not given)
    QStringList switchesOn;
    QStringList warnings;
};

class OptionParserTest : public ::testing::TestWithParam<ParseCase> {
protected:
    // The list is cleared before the handler goes in, so earlier rows cannot leak messages into
    // this one. The previous handler is kept so TearDown can put it back.
    void SetUp() override
    {
        warnings.clear();
        previous_ = qInstallMessageHandler(recordWarning);
    }
    void TearDown() override { qInstallMessageHandler(previous_); }
    QtMessageHandler previous_ = nullptr;
};
}

TEST_P(OptionParserTest, Parses)
{
    const ParseCase& c = GetParam();
    // Stale values seeded before parsing. CommandOnlyClearsEarlierValues expects group null and
    // all false afterwards, which shows that parse resets its targets and does not merge into
    // them.
    QString command = QStringLiteral("left over");
    ParamValues values{{"group", "left over"}};
    SwitchValues switches{{"all", true}};
    // programName is expected to be the last path component of the first argument.
    OptionParser parser(QStringLiteral("/opt/bin/ardentis-extractor"), c.arguments);
    parser.setCommandTarget(&command);
    for (const char* key : {"all", "att"})
        parser.addSwitch(key, &switches);
    for (const char* key : {"group", "path"})
        parser.addOption(key, &values);
    EXPECT_EQ(parser.programName(), "ardentis-extractor");

    // The result and the warnings are checked for every row. The targets are checked only on
    // success, since the failing rows expect nothing of them.
    EXPECT_EQ(parser.parse(), c.result);
    EXPECT_EQ(warnings, c.warnings);
    if (c.result != OptionParser::Result::Succeeded)
        return;
    EXPECT_EQ(command, c.command);
    for (const char* key : {"group", "path"}) {
        EXPECT_EQ(values.value(key), c.values.value(key)) << key;
        // A null QString and an empty one compare equal, so nullness is checked separately.
        // EmptyAfterEquals expects "" while CommandOnlyClearsEarlierValues expects null.
        EXPECT_EQ(values.value(key).isNull(), c.values.value(key).isNull()) << key;
    }
    for (const char* key : {"all", "att"})
        EXPECT_EQ(switches.value(key), c.switchesOn.contains(key)) << key;
}

using R = OptionParser::Result;
// The grammar the rows pin down: "--key=value" splits at the first '=' only, a bare "--key" takes
// the next argument unless that starts with "--" or is missing (then ""), and a lone "-" is a
// value. Exactly one command is required. A short option fails on its first letter, and "--" gives
// its own result.
INSTANTIATE_TEST_SUITE_P(
    Grammar, OptionParserTest,
    ::testing::Values(
        ParseCase{"CommandOnlyClearsEarlierValues", {"run"}, R::Succeeded, "run", {}, {}, {}},
        ParseCase{"EqualsForm", {"params", "--group=a=b"}, R::Succeeded, "params", {{"group", "a=b"}}, {}, {}},
        ParseCase{"SeparateValue", {"--group", "school", "params"}, R::Succeeded, "params", {{"group", "school"}},
                  {}, {}},
        ParseCase{"EmptyAfterEquals", {"params", "--group="}, R::Succeeded, "params", {{"group", ""}}, {}, {}},
        ParseCase{"OptionBeforeOptionIsEmpty",
                  {"--group", "--path", "/x", "run"},
                  R::Succeeded, "run", {{"group", ""}, {"path", "/x"}}, {}, {}},
        ParseCase{"OneCharacterIsAValue", {"--group", "-", "run"}, R::Succeeded, "run", {{"group", "-"}}, {}, {}},
        ParseCase{"OptionAtTheEndIsEmpty", {"run", "--path"}, R::Succeeded, "run", {{"path", ""}}, {}, {}},
        ParseCase{"Switches", {"--att", "run", "--all"}, R::Succeeded, "run", {}, {"att", "all"}, {}},
        ParseCase{"QuotesStayInTheValue", {"run", "--path=\"C:\\Out\""}, R::Succeeded, "run",
                  {{"path", "\"C:\\Out\""}}, {}, {}},
        ParseCase{"NoCommand", {"--all"}, R::Failed, {}, {}, {}, {"Lacking required argument"}},
        ParseCase{"TwoCommands", {"run", "test"}, R::Failed, {}, {}, {}, {"Too many arguments --test"}},
        ParseCase{"ShortOption", {"-xyz", "run"}, R::Failed, {}, {}, {}, {"Unknown option -x"}},
        ParseCase{"UnknownLong", {"run", "--nope=1"}, R::Failed, {}, {}, {}, {"Unknown option --nope"}},
        ParseCase{"SwitchTakesNoValue", {"--all=yes", "run"}, R::Failed, {}, {}, {},
                  {"Too many arguments --run"}},
        ParseCase{"DoubleDash", {"run", "--", "--nope"}, R::DoubleDash, {}, {}, {},
                  {"'--' feature not supported, yet"}}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });
