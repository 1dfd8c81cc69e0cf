/* An ODBC driver that refuses every connection as a server refuses a wrong password (SQLSTATE 28000,
 * invalid authorization), with a message quoting the whole connection string it was given (or the
 * data source, user and password of SQLConnect), as some drivers quote the login they refused. It
 * lets the tests show that the wrong-password path, even with such a message, never carries the
 * password into the program's log, lines or files. When ARDENTIS_ECHO_RECORD names a file, every
 * login is also appended to it as an ODBC connection string, one a line, so that a test can see
 * which password arrived. */

#include <sql.h>
#include <sqlext.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static char message[2048];

SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output)
{
    static int handles[8];
    static int next;
    (void)type;
    (void)input;
    *output = &handles[next++ % 8];
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle)
{
    (void)type;
    (void)handle;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV env, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length)
{
    (void)env, (void)attribute, (void)value, (void)length;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length)
{
    (void)dbc, (void)attribute, (void)value, (void)length;
    return SQL_SUCCESS;
}

/* The file named by ARDENTIS_ECHO_RECORD, opened for appending, or NULL. */
static FILE* openRecord(void)
{
    const char* record = getenv("ARDENTIS_ECHO_RECORD");
    return record ? fopen(record, "a") : NULL;
}

/* A value as an ODBC connection string holds it: in braces, "}" doubled. */
static void recordValue(FILE* file, const char* key, const SQLCHAR* value, int length)
{
    fprintf(file, "%s={", key);
    for (int i = 0; i < length; ++i)
        fputs(value[i] == '}' ? "}}" : (char[]){(char)value[i], 0}, file);
    fputs("};", file);
}

SQLRETURN SQL_API SQLDriverConnect(SQLHDBC dbc, SQLHWND window, SQLCHAR* in, SQLSMALLINT inLength, SQLCHAR* out,
                                   SQLSMALLINT outMax, SQLSMALLINT* outLength, SQLUSMALLINT completion)
{
    (void)dbc, (void)window, (void)out, (void)outMax, (void)outLength, (void)completion;
    const int length = inLength == SQL_NTS ? (int)strlen((const char*)in) : inLength;
    FILE* file = openRecord();
    if (file) {
        fprintf(file, "%.*s\n", length, (const char*)in);
        fclose(file);
    }
    snprintf(message, sizeof message, "[Echo]Login failed with connection string: %.*s", length, (const char*)in);
    return SQL_ERROR;
}

SQLRETURN SQL_API SQLConnect(SQLHDBC dbc, SQLCHAR* dsn, SQLSMALLINT dsnLength, SQLCHAR* user, SQLSMALLINT userLength,
                             SQLCHAR* password, SQLSMALLINT passwordLength)
{
    (void)dbc;
    const int d = dsnLength == SQL_NTS ? (int)strlen((const char*)dsn) : dsnLength;
    const int u = userLength == SQL_NTS ? (int)strlen((const char*)user) : userLength;
    const int p = passwordLength == SQL_NTS ? (int)strlen((const char*)password) : passwordLength;
    FILE* file = openRecord();
    if (file) {
        recordValue(file, "DSN", dsn, d);
        recordValue(file, "UID", user, u);
        recordValue(file, "PWD", password, p);
        fputs("\n", file);
        fclose(file);
    }
    snprintf(message, sizeof message, "[Echo]Login failed for DSN=%.*s;UID=%.*s;PWD=%.*s", d, (const char*)dsn, u,
             (const char*)user, p, (const char*)password);
    return SQL_ERROR;
}

SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLCHAR* state,
                                SQLINTEGER* native, SQLCHAR* text, SQLSMALLINT max, SQLSMALLINT* length)
{
    (void)type, (void)handle;
    if (record != 1 || message[0] == '\0')
        return SQL_NO_DATA;
    if (state)
        memcpy(state, "28000", 6);
    if (native)
        *native = 18456;
    if (text && max > 0)
        snprintf((char*)text, (size_t)max, "%s", message);
    if (length)
        *length = (SQLSMALLINT)strlen(message);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC dbc)
{
    (void)dbc;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetInfo(SQLHDBC dbc, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT max, SQLSMALLINT* length)
{
    (void)dbc, (void)type;
    if (value && max > 0)
        snprintf((char*)value, (size_t)max, "03.00");
    if (length)
        *length = 5;
    return SQL_SUCCESS;
}
