// Hostile credentials through the real driver manager and the SQLite ODBC driver on the sample
// database: whatever the user and password hold, the connection opens the data source's own database.

#include "foundation/TaskLog.h"
#include "dataaccess/ODBCDataAccess.h"
#include "foundation/XException.h"
#include "tests/support/SilentLog.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The number of schools the connection sees; raises when it opened a database without them.
std::int64_t SchoolCount(const std::string& user, const std::string& password)
{
    SilentLog log;
    ODBCDataAccess access(log);
    access.Connect(access.BuildConnectionString("ArdentisSample", XString(user), XString(password)));
    access.AddQueryField(access.AddTable("Building_SchoolLevel", "SL", true), "ID", true);
    access.OpenTable("Schools");
    return access.GetRecordCount();
}

TEST(SampleDatabaseConnection, HostileCredentialsOpenTheDataSourcesDatabase)
{
    const std::int64_t schools = SchoolCount("sa", "pw");
    ASSERT_GT(schools, 0);
    for (const char* password : {"' OR '1'='1", "a}b{c", "\"q\"\"", " padded ", "x--", "{}", "}"})
        EXPECT_EQ(SchoolCount("O'Brien\"", password), schools) << password;
}

// The SQLite ODBC driver reads its keys out of the connection string without honouring ODBC's
// braces, so a ";" inside a braced value still starts a key for it: handed over in a connection
// string, the password below would make it open (and create) another database file, and "LoadExt="
// would load a library. Data source, user and password therefore go through SQLConnect.
TEST(SampleDatabaseConnection, PasswordWithKeysCannotRedirectTheDriver)
{
    QTemporaryDir folder;
    const QString other = folder.filePath(QStringLiteral("other.db"));
    EXPECT_NO_THROW(SchoolCount("sa", "x;Database=" + other.toStdString()));
    EXPECT_NO_THROW(SchoolCount("x;Database=" + other.toStdString(), "pw"));
    EXPECT_FALSE(QFileInfo::exists(other));
    EXPECT_FALSE(QFileInfo::exists(other + "}"));
}

} // namespace
