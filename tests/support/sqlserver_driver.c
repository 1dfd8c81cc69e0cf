/* A test ODBC driver that behaves as the SQL Server drivers (Microsoft ODBC Driver 18, FreeTDS) do where the
 * SQLite ODBC driver does not: it forwards every call to the real SQLite driver (loaded with dlopen) and changes
 * what a switch asks for. The unixODBC driver manager loads it like any driver ("Driver=<path of this module>" in
 * odbc.ini); the DSN's other keys (Database, StepAPI, LoadExt ...) are read by the real driver as usual.
 *
 * Each switch is a key of the DSN or, when the DSN does not set it, an environment variable:
 *
 *   DSN key            environment variable                   value and behaviour
 *   FetchFail          ARDENTIS_IMITATION_FETCH_FAIL          "<text>|<N>|<SQLSTATE>": SQLFetch of the N-th row (from 1) of
 *                                                             every statement whose SQL holds <text> fails with
 *                                                             SQLSTATE 08S01 (link lost: the connection stays dead),
 *                                                             40001 (deadlock victim) or HYT00 (time-out), after
 *                                                             the execute succeeded
 *   ShortPieces        ARDENTIS_IMITATION_SHORT_PIECES        "1": character data (SQL_C_CHAR as UTF-8, SQL_C_WCHAR as
 *                                                             UTF-16) comes in pieces that end 0 to 3 bytes short of
 *                                                             the buffer at a character boundary, the rest of the
 *                                                             buffer left holding stale bytes, with the length
 *                                                             SQL_NO_TOTAL until the last piece; binary data comes
 *                                                             in full pieces with SQL_NO_TOTAL
 *   NulColumn          ARDENTIS_IMITATION_NUL_COLUMN          a column name: its character values carry a NUL after
 *                                                             their first character, as nvarchar values can
 *   Time2Columns       ARDENTIS_IMITATION_TIME2_COLUMNS       column names (comma-separated, compared without case)
 *                                                             reported as SQL_SS_TIME2 (-154), time(7)
 *   OffsetColumns      ARDENTIS_IMITATION_OFFSET_COLUMNS      column names reported as SQL_SS_TIMESTAMPOFFSET (-155),
 *                                                             datetimeoffset(7), at the offset of TimeZoneOffset
 *   TimeZoneOffset     ARDENTIS_IMITATION_TIMEZONE_OFFSET     "+hh:mm" or "-hh:mm" (default "+01:00")
 *   MarsOff            ARDENTIS_IMITATION_MARS_OFF            "1": one active result per connection; a statement run
 *                                                             while another one of the connection still has unread
 *                                                             rows fails with HY000 "Connection is busy with results
 *                                                             for another hstmt"
 *   LoginFile          ARDENTIS_IMITATION_LOGIN_FILE          a file that receives, per connect call, the function and
 *                                                             the user and password characters it was given (UTF-8),
 *                                                             and every SQL_ATTR_CURRENT_CATALOG that is set
 *   DbmsName           ARDENTIS_IMITATION_DBMS_NAME           the SQL_DBMS_NAME to report, e.g. "Microsoft SQL Server"
 *   Translator         ARDENTIS_IMITATION_TRANSLATOR          a program run by /usr/bin/python3 (tests/support/
 *                                                             tsql_translator.py) that reads every statement as T-SQL
 *                                                             and answers its SQLite text, which is what runs; a
 *                                                             statement it refuses fails with the SQLSTATE and the
 *                                                             message it gives (42000 for a syntax error). It is
 *                                                             started once per process and given the DSN's Database,
 *                                                             whose declared column types tell it the date columns
 *   Language           ARDENTIS_IMITATION_LANGUAGE            the login's language, for the translator's reading of
 *                                                             date strings (us_english; British reads day first)
 *   TranslationLog     ARDENTIS_IMITATION_TRANSLATION_LOG     a file to which the translator appends one JSON line per
 *                                                             statement (the T-SQL, the SQLite text, what it changed,
 *                                                             or the error), and its own errors
 *   (none)             ARDENTIS_IMITATION_REAL_DRIVER         the real driver (default: the SQLite ODBC driver)
 *
 * Conversions of the SQL Server types, as Microsoft documents them for its driver: SQL_SS_TIME2 goes to
 * SQL_C_CHAR/SQL_C_WCHAR as "hh:mm:ss.fffffff", to SQL_C_BINARY or SQL_C_SS_TIME2 as SQL_SS_TIME2_STRUCT, to
 * SQL_C_TYPE_TIME (01S07 when fractional seconds are cut) and to SQL_C_TYPE_TIMESTAMP on the current date;
 * SQL_SS_TIMESTAMPOFFSET goes to text as "yyyy-mm-dd hh:mm:ss.fffffff +hh:mm", to SQL_C_BINARY or
 * SQL_C_SS_TIMESTAMPOFFSET as SQL_SS_TIMESTAMPOFFSET_STRUCT, and to SQL_C_TYPE_TIMESTAMP / SQL_C_TYPE_DATE
 * converted to the client's time zone. Any other target is refused with 07006.
 *
 * Once a connection is made with SQLConnectW the driver manager calls the wide functions of a driver that has
 * them, so every function with text has its wide form here, converting between UTF-16 and the UTF-8 of the real
 * driver. Every statement goes through execute(), whatever function the program called. */

#define _GNU_SOURCE
#include <sql.h>
#include <sqlext.h>
#include <odbcinst.h>

#include <ctype.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <iconv.h>
#include <spawn.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

/* Type codes that SQLDescribeCol and SQLColAttribute report in place of the real driver's type,
   for the columns listed in Time2Columns and OffsetColumns. */
#define SQL_SS_TIME2 (-154)
#define SQL_SS_TIMESTAMPOFFSET (-155)
/* C types a caller may pass to SQLGetData to get the raw SsTime2 or SsTimestampOffset struct
   instead of text; SQL_C_BINARY gets the same struct. */
#define SQL_C_SS_TIME2 0x4000
#define SQL_C_SS_TIMESTAMPOFFSET 0x4001

/* Binary form of a time2 value as getDateTime fills it. fraction holds the nanoseconds of the real
   driver's timestamp, not cut to seven digits. */
typedef struct
{
    SQLUSMALLINT hour, minute, second;
    SQLUINTEGER fraction;
} SsTime2;

/* Binary form of a datetimeoffset value: the wall time as read, plus the TimeZoneOffset minutes
   split into hours and minutes. C division makes both parts carry the sign, so -330 minutes
   becomes -5 and -30. */
typedef struct
{
    SQLSMALLINT year;
    SQLUSMALLINT month, day, hour, minute, second;
    SQLUINTEGER fraction;
    SQLSMALLINT timezone_hour, timezone_minute;
} SsTimestampOffset;

/* ---- The real driver --------------------------------------------------------------------------------- */

static void* real;

/* Looks up the real driver's function by name on every call and casts it to a function with the
   listed parameter types that returns SQLRETURN. Example: REAL(SQLFetch, SQLHSTMT)(stmt). */
#define REAL(name, ...) ((SQLRETURN(*)(__VA_ARGS__))realFunction(#name))

/* Loads the real driver on first use. A missing library or function aborts the process, because no
   call could be answered without it. dlsym on the library's own handle yields the real driver's
   function, not the function of the same name exported by this module. */
static void* realFunction(const char* name)
{
    if (!real) {
        const char* path = getenv("ARDENTIS_IMITATION_REAL_DRIVER");
        /* The environment variable is read only at this first load; an empty value counts as
           unset. */
        real = dlopen(path && *path ? path : "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so", RTLD_NOW | RTLD_LOCAL);
        if (!real) {
            fprintf(stderr, "sqlserver_driver: %s\n", dlerror());
            abort();
        }
    }
    void* f = dlsym(real, name);
    if (!f) {
        fprintf(stderr, "sqlserver_driver: the real driver has no %s\n", name);
        abort();
    }
    return f;
}

/* ---- Text ------------------------------------------------------------------------------------------------ */

static size_t wideLength(const SQLWCHAR* text, SQLINTEGER length)
{
    /* Returns the character count of a wide text: the given count, or the count up to the
       terminating zero for SQL_NTS; 0 for NULL. */
    if (!text)
        return 0;
    if (length != SQL_NTS)
        return (size_t)length;
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

/* Converts with iconv; returns a malloc'ed, zero-terminated result (two zero bytes) and its length in bytes. */
static char* convert(const char* to, const char* from, const char* in, size_t inBytes, size_t* outBytes)
{
    /* If iconv_open fails, the result is an empty zeroed buffer with length 0. */
    iconv_t cd = iconv_open(to, from);
    /* Four output bytes per input byte cover either direction between UTF-8 and UTF-16. Example:
       the 3 UTF-8 bytes "abc" get 16 bytes of room for their 6 UTF-16 bytes. */
    size_t room = inBytes * 4 + 4;
    char* out = calloc(1, room);
    char* inPtr = (char*)in;
    char* outPtr = out;
    /* Two bytes are held back and calloc left them zero, so the result always ends in two zero
       bytes: a terminator in UTF-8 and in UTF-16 alike. */
    size_t outLeft = room - 2;
    if (cd != (iconv_t)-1) {
        /* Conversion stops at the first sequence iconv cannot convert; the bytes converted up to
           there are kept and counted. */
        iconv(cd, &inPtr, &inBytes, &outPtr, &outLeft);
        iconv_close(cd);
    }
    if (outBytes)
        *outBytes = (size_t)(outPtr - out);
    return out;
}

static char* toUtf8(const SQLWCHAR* text, SQLINTEGER length)
{
    if (!text)
        return NULL;
    /* The length is in characters, so it is multiplied by the size of SQLWCHAR to give the bytes
       iconv reads. */
    return convert("UTF-8", "UTF-16LE", (const char*)text, wideLength(text, length) * sizeof(SQLWCHAR), NULL);
}

/* Writes UTF-8 text into a wide buffer of max characters; *length receives the characters (or bytes). */
static void toWide(const char* utf8, SQLWCHAR* out, SQLINTEGER max, void* length, int lengthIsShort, int inBytes)
{
    /* Copies at most max-1 characters and a zero, but *length gets the full length, as an ODBC
       caller expects when it checks for truncation. Example: "hello" into max 3 gives "he", while
       *length reports 5 characters, or 10 with inBytes. */
    size_t bytes = 0;
    char* wide = convert("UTF-16LE", "UTF-8", utf8 ? utf8 : "", utf8 ? strlen(utf8) : 0, &bytes);
    size_t units = bytes / 2;
    if (out && max > 0) {
        size_t n = units < (size_t)(max - 1) ? units : (size_t)(max - 1);
        memcpy(out, wide, n * 2);
        out[n] = 0;
    }
    /* lengthIsShort picks SQLSMALLINT or SQLINTEGER for *length, matching the parameter type of
       the calling function. */
    const long value = inBytes ? (long)(units * 2) : (long)units;
    if (length) {
        if (lengthIsShort)
            *(SQLSMALLINT*)length = (SQLSMALLINT)value;
        else
            *(SQLINTEGER*)length = (SQLINTEGER)value;
    }
    free(wide);
}

static int utf8Continuation(unsigned char c)
{
    /* True for the 10xxxxxx bytes that continue a UTF-8 sequence. servePiece and getPieces step
       over them so they cut only where a character starts. */
    return (c & 0xC0) == 0x80;
}

/* ---- Handles and their state --------------------------------------------------------------------------- */

enum ColumnKind { Plain, Time2, Offset };

typedef struct
{
    /* A five-character SQLSTATE and its terminator. */
    char state[6];
    SQLINTEGER native;
    char message[512];
} Diag;

typedef struct Connection Connection;

typedef struct
{
    /* A malloc'ed copy owned by the Settings. It is freed when the settings are read again and
       when the connection handle is freed. */
    char* fetchFailText;
    long fetchFailRow;
    char fetchFailState[6];
    int shortPieces;
    char nulColumn[128];
    char time2Columns[512];
    char offsetColumns[512];
    /* Signed minutes of TimeZoneOffset; +60 when no valid value is given. */
    int offsetMinutes;
    int marsOff;
    char loginFile[1024];
    char dbmsName[128];
    char translator[1024];
    char language[64];
    char translationLog[1024];
    /* Taken only from the DSN's Database key, with no environment variable; it is passed to the
       translator. */
    char database[1024];
} Settings;

struct Connection
{
    /* The real driver's handle, which is also the handle the program holds; connectionOf finds the
       state by it. */
    SQLHDBC handle;
    Settings settings;
    /* Set by an injected 08S01 failure. Every later execute and fetch on the connection then fails
       with 08S01, until a connect call clears it. */
    int dead;
    /* Set by execute when a result has columns. It is cleared by SQL_NO_DATA from a fetch, by a
       closed cursor, a freed statement, an injected failure, and by connect and disconnect. */
    SQLHSTMT active; /* the statement with unread rows (MarsOff) */
    /* SQL_ATTR_CURRENT_CATALOG is kept here and never set on the real driver. SQLGetConnectAttr
       reports it back and SQLDisconnect clears it. */
    char catalog[256];
};

typedef struct
{
    SQLHSTMT handle;
    /* The connection the statement was allocated on; NULL if that connection had no state, and
       execute then refuses the statement. */
    Connection* connection;
    /* The statement's text as the program gave it, before translation, so FetchFail's text is
       matched against what the program sent. */
    char* sql;
    /* Successful fetches since the last execute; FetchFail's row number is compared with this
       count plus one. */
    long rowsFetched;
    /* Set by an injected fetch failure, so the statement's later fetches fail again with the same
       SQLSTATE. */
    int failed;
    /* Capped at 255 so that column numbers 1 to 255 index the 256-entry arrays below; entry 0
       stays unused. */
    SQLSMALLINT columnCount;
    enum ColumnKind kinds[256];
    /* The real driver's SQL type for each column; SQLGetData uses it to decide whether a value is
       served in pieces. */
    SQLSMALLINT realTypes[256];
    char names[256][128];
    /* the value being served in pieces */
    int pieceColumn;
    SQLSMALLINT pieceType;
    int pieceNull;
    /* The malloc'ed whole value, as UTF-8, UTF-16LE or bytes, depending on the C type requested. */
    char* piece;
    size_t pieceLength;
    /* Bytes already served out of the piece. */
    size_t pieceOffset;
    /* Pieces served so far; with ShortPieces this count decides how many bytes short the next
       piece is. */
    int pieceCount;
    /* Set once the last piece, a NULL or a time value has been given; the next SQLGetData on the
       same column then answers SQL_NO_DATA. */
    int pieceDone;
} Statement;

typedef struct
{
    /* NULL marks a free slot. */
    SQLHANDLE handle;
    Diag diag;
    /* Whether the slot holds a diagnostic of this module. clearDiag resets it at the start of most
       calls, so the real driver's diagnostics show through again. */
    int has;
} HandleDiag;

/* Each table holds at most 256 entries at once. A handle beyond that gets no state: fail records
   nothing for it, and execute refuses a statement that has no state or no connection. */
#define MAX_HANDLES 256
static Connection* connections[MAX_HANDLES];
static Statement* statements[MAX_HANDLES];
static HandleDiag diags[MAX_HANDLES];

static Connection* connectionOf(SQLHDBC handle)
{
    /* Linear search; NULL for a handle allocated while the table was full. */
    for (int i = 0; i < MAX_HANDLES; ++i)
        if (connections[i] && connections[i]->handle == handle)
            return connections[i];
    return NULL;
}

static Statement* statementOf(SQLHSTMT handle)
{
    for (int i = 0; i < MAX_HANDLES; ++i)
        if (statements[i] && statements[i]->handle == handle)
            return statements[i];
    return NULL;
}

static HandleDiag* diagOf(SQLHANDLE handle, int create)
{
    /* While looking for the handle's own slot, the search remembers the first free slot; with
       create set, that slot is claimed for the handle and cleared. */
    HandleDiag* free_ = NULL;
    for (int i = 0; i < MAX_HANDLES; ++i) {
        /* A NULL handle never matches, so it cannot take a free slot as its own. */
        if (diags[i].handle == handle && handle)
            return &diags[i];
        if (!diags[i].handle && !free_)
            free_ = &diags[i];
    }
    if (create && free_) {
        free_->handle = handle;
        free_->has = 0;
        return free_;
    }
    return NULL;
}

static void clearDiag(SQLHANDLE handle)
{
    HandleDiag* d = diagOf(handle, 0);
    if (d)
        d->has = 0;
}

static SQLRETURN fail(SQLHANDLE handle, const char* state, SQLINTEGER native, const char* format, ...)
{
    /* Replaces any earlier diagnostic of the handle; the message is cut to 511 characters. With
       the table full nothing is recorded, but SQL_ERROR is still returned. */
    HandleDiag* d = diagOf(handle, 1);
    if (d) {
        d->has = 1;
        snprintf(d->diag.state, sizeof d->diag.state, "%s", state);
        d->diag.native = native;
        va_list args;
        va_start(args, format);
        vsnprintf(d->diag.message, sizeof d->diag.message, format, args);
        va_end(args);
    }
    return SQL_ERROR;
}

static SQLRETURN warn(SQLHANDLE handle, const char* state, const char* message)
{
    /* Records the warning through fail but reports SQL_SUCCESS_WITH_INFO, so SQLGetDiagRec then
       returns the warning for the handle. */
    fail(handle, state, 0, "%s", message);
    return SQL_SUCCESS_WITH_INFO;
}

static void resetPiece(Statement* s)
{
    /* Drops the held value and its progress, so the next SQLGetData fetches afresh. It runs at
       every fetch, execute and cursor close, and when another column or C type is asked for. */
    free(s->piece);
    s->piece = NULL;
    s->pieceColumn = 0;
    s->pieceLength = s->pieceOffset = 0;
    s->pieceCount = 0;
    s->pieceDone = 0;
    s->pieceNull = 0;
}

/* ---- Settings ------------------------------------------------------------------------------------------- */

static void setting(const char* dsn, const char* key, const char* variable, char* out, size_t size)
{
    /* The DSN key wins. The environment variable is used when no DSN is named or the key is
       missing or empty in odbc.ini. */
    out[0] = '\0';
    if (dsn && *dsn)
        SQLGetPrivateProfileString(dsn, key, "", out, (int)size, "odbc.ini");
    if (!out[0]) {
        const char* value = getenv(variable);
        if (value)
            snprintf(out, size, "%s", value);
    }
}

static void readSettings(Connection* c, const char* dsn)
{
    Settings* s = &c->settings;
    char text[1024];
    /* The old text is freed before memset zeroes the struct and loses the pointer. On the first
       call the calloc'ed struct holds NULL here. */
    free(s->fetchFailText);
    memset(s, 0, sizeof *s);
    setting(dsn, "FetchFail", "ARDENTIS_IMITATION_FETCH_FAIL", text, sizeof text);
    /* Example: "SELECT x|3|40001" splits into the text "SELECT x", row 3 and state "40001". A
       value with fewer than two bars leaves FetchFail off. */
    char* first = strchr(text, '|');
    char* second = first ? strchr(first + 1, '|') : NULL;
    if (first && second) {
        *first = *second = '\0';
        s->fetchFailText = strdup(text);
        s->fetchFailRow = atol(first + 1);
        snprintf(s->fetchFailState, sizeof s->fetchFailState, "%s", second + 1);
    }
    setting(dsn, "ShortPieces", "ARDENTIS_IMITATION_SHORT_PIECES", text, sizeof text);
    /* Only a value starting with '1' turns the switch on. */
    s->shortPieces = text[0] == '1';
    setting(dsn, "NulColumn", "ARDENTIS_IMITATION_NUL_COLUMN", s->nulColumn, sizeof s->nulColumn);
    setting(dsn, "Time2Columns", "ARDENTIS_IMITATION_TIME2_COLUMNS", s->time2Columns, sizeof s->time2Columns);
    setting(dsn, "OffsetColumns", "ARDENTIS_IMITATION_OFFSET_COLUMNS", s->offsetColumns, sizeof s->offsetColumns);
    setting(dsn, "TimeZoneOffset", "ARDENTIS_IMITATION_TIMEZONE_OFFSET", text, sizeof text);
    s->offsetMinutes = 60;
    /* Example: for "-05:30", atoi stops at the colon and gives 5, so the minutes are 5*60+30=330,
       stored as -330. Text without a sign or shorter than six characters keeps the default +60. */
    if ((text[0] == '+' || text[0] == '-') && strlen(text) >= 6) {
        const int minutes = atoi(text + 1) * 60 + atoi(text + 4);
        s->offsetMinutes = text[0] == '-' ? -minutes : minutes;
    }
    setting(dsn, "MarsOff", "ARDENTIS_IMITATION_MARS_OFF", text, sizeof text);
    s->marsOff = text[0] == '1';
    setting(dsn, "LoginFile", "ARDENTIS_IMITATION_LOGIN_FILE", s->loginFile, sizeof s->loginFile);
    setting(dsn, "DbmsName", "ARDENTIS_IMITATION_DBMS_NAME", s->dbmsName, sizeof s->dbmsName);
    setting(dsn, "Translator", "ARDENTIS_IMITATION_TRANSLATOR", s->translator, sizeof s->translator);
    setting(dsn, "Language", "ARDENTIS_IMITATION_LANGUAGE", s->language, sizeof s->language);
    setting(dsn, "TranslationLog", "ARDENTIS_IMITATION_TRANSLATION_LOG", s->translationLog, sizeof s->translationLog);
    /* Without a DSN, database stays empty and the translator is started without --database. */
    if (dsn && *dsn)
        SQLGetPrivateProfileString(dsn, "Database", "", s->database, (int)sizeof s->database, "odbc.ini");
}

static int listed(const char* list, const char* name)
{
    /* Entries are compared whole and without case, and spaces count as part of an entry:
       "Start,End" holds "end" but not "en". An empty or NULL list holds nothing. */
    const size_t length = strlen(name);
    for (const char* p = list; p && *p;) {
        const char* end = strchr(p, ',');
        const size_t n = end ? (size_t)(end - p) : strlen(p);
        if (n == length && strncasecmp(p, name, n) == 0)
            return 1;
        p = end ? end + 1 : NULL;
    }
    return 0;
}

static void recordLogin(Connection* c, const char* function, const char* user, const char* password)
{
    /* Nothing is written when LoginFile is unset or the file cannot be opened for appending. */
    if (!c->settings.loginFile[0])
        return;
    FILE* file = fopen(c->settings.loginFile, "a");
    if (!file)
        return;
    /* Three lines per connect call: the function name, then UID= and PWD= with the text the driver
       received; an absent value is written as empty text. */
    fprintf(file, "%s\nUID=%s\nPWD=%s\n", function, user ? user : "", password ? password : "");
    fclose(file);
}

static void recordCatalog(Connection* c)
{
    if (!c->settings.loginFile[0])
        return;
    FILE* file = fopen(c->settings.loginFile, "a");
    if (!file)
        return;
    /* Catalog lines go into the same file as the login records, so the file shows the order of
       connects and catalog changes. */
    fprintf(file, "CURRENT_CATALOG=%s\n", c->catalog);
    fclose(file);
}

/* The value of a key of an ODBC connection string, without its braces; malloc'ed or NULL. */
static char* connectionValue(const char* text, const char* key)
{
    /* Example: in "DSN={a;b}};c};UID=u", the braced value runs to the brace that closes it and
       "}}" stands for one brace, so DSN yields "a;b};c". Keys are compared without case, the first
       match is returned, and a piece without '=' ends the search with NULL. */
    const size_t keyLength = strlen(key);
    for (const char* p = text; p && *p;) {
        while (*p == ';' || *p == ' ')
            ++p;
        const char* equals = strchr(p, '=');
        if (!equals)
            return NULL;
        /* The value is parsed even when the key does not match, because only that shows where the
           pair ends. */
        const int match = (size_t)(equals - p) == keyLength && strncasecmp(p, key, keyLength) == 0;
        const char* value = equals + 1;
        const char* end;
        char* result = NULL;
        if (*value == '{') {
            result = malloc(strlen(value) + 1);
            size_t n = 0;
            const char* q = value + 1;
            for (; *q; ++q) {
                if (*q == '}') {
                    if (q[1] == '}') {
                        result[n++] = '}';
                        ++q;
                        continue;
                    }
                    break;
                }
                result[n++] = *q;
            }
            result[n] = '\0';
            end = *q ? q + 1 : q;
        } else {
            end = strchr(value, ';');
            if (!end)
                end = value + strlen(value);
            result = strndup(value, (size_t)(end - value));
        }
        if (match)
            return result;
        free(result);
        /* The next pair starts at the ';' after the value; without one, the walk ends. */
        p = strchr(end, ';');
    }
    return NULL;
}

/* ---- The T-SQL translator ---------------------------------------------------------------------------- */

/* One translator process serves every connection of the process that names the same settings; another
 * setting starts a new one. A socket rather than pipes: a translator that died makes the next write fail
 * with EPIPE instead of raising SIGPIPE in the program. */
static struct
{
    /* 0 when no translator is running. */
    pid_t pid;
    /* -1 when there is no socket. */
    int fd;
    char started[4096]; /* the settings it was started with */
} translator = {0, -1, ""};

static void stopTranslator(void)
{
    /* Closing the socket gives the translator the end of its input, and waitpid then reaps it. The
       cleared key makes the next startTranslator spawn a new one. */
    if (translator.fd >= 0)
        close(translator.fd);
    translator.fd = -1;
    if (translator.pid > 0)
        waitpid(translator.pid, NULL, 0);
    translator.pid = 0;
    translator.started[0] = '\0';
}

__attribute__((destructor)) static void unloadTranslator(void)
{
    /* Runs when the module is unloaded or the process exits, so that no translator outlives the
       program. */
    stopTranslator();
}

static int startTranslator(const Settings* s)
{
    char key[sizeof translator.started];
    /* The four settings joined with '|'. A running translator is reused only for the same key, so
       a connection with other settings replaces it. */
    snprintf(key, sizeof key, "%s|%s|%s|%s", s->translator, s->database, s->language, s->translationLog);
    if (translator.fd >= 0 && strcmp(key, translator.started) == 0)
        return 1;
    stopTranslator();
    int ends[2];
    /* Close-on-exec keeps the parent's end out of the translator and of any other program the
       process starts. The child's end, duplicated onto descriptors 0 and 1, loses that flag, so
       the translator reads statements on stdin and answers on stdout over the same socket. */
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return 0;
    /* At most nine entries with the terminator: the interpreter, the script and three option
       pairs. */
    char* argv[10];
    int n = 0;
    argv[n++] = "/usr/bin/python3";
    argv[n++] = (char*)s->translator;
    if (s->database[0])
        argv[n++] = "--database", argv[n++] = (char*)s->database;
    if (s->language[0])
        argv[n++] = "--language", argv[n++] = (char*)s->language;
    if (s->translationLog[0])
        argv[n++] = "--log", argv[n++] = (char*)s->translationLog;
    argv[n] = NULL;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    /* The program's standard error is its protocol channel: the translator's own errors go to its log. */
    posix_spawn_file_actions_addopen(&actions, 2, s->translationLog[0] ? s->translationLog : "/dev/null",
                                     O_WRONLY | O_APPEND | O_CREAT, 0644);
    /* Nothing else of the program (its export lock, its files) stays open in the translator. */
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    extern char** environ;
    const int rc = posix_spawn(&translator.pid, argv[0], &actions, NULL, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    /* The parent drops its copy of the child's end so that only the translator holds it; once the
       translator exits, recv sees the end of the stream instead of waiting. */
    close(ends[1]);
    /* A failed spawn leaves no translator, and translate reports HY000. */
    if (rc != 0) {
        close(ends[0]);
        translator.pid = 0;
        return 0;
    }
    translator.fd = ends[0];
    snprintf(translator.started, sizeof translator.started, "%s", key);
    return 1;
}

/* Sends (data given) or receives (into buffer) exactly length bytes on the translator's socket. */
static int transferAll(const char* data, char* buffer, size_t length)
{
    /* Loops because send and recv may move fewer bytes than asked. A result of 0 or less (an error
       or a closed peer) is a failure, and MSG_NOSIGNAL turns a write to a dead translator into
       EPIPE. */
    while (length > 0) {
        const ssize_t n = data ? send(translator.fd, data, length, MSG_NOSIGNAL) : recv(translator.fd, buffer, length, 0);
        if (n <= 0)
            return 0;
        if (data)
            data += n;
        else
            buffer += n;
        length -= (size_t)n;
    }
    return 1;
}

static int sendAll(const char* data, size_t length) { return transferAll(data, NULL, length); }
static int receiveAll(char* buffer, size_t length) { return transferAll(NULL, buffer, length); }

static int receiveLine(char* line, size_t max)
{
    /* Reads one byte at a time, so nothing of the body after the newline is consumed. It fails
       when the stream ends or the line does not fit in max-1 characters, and replaces the newline
       with a terminator. */
    for (size_t n = 0; n + 1 < max; ++n) {
        if (!receiveAll(line + n, 1))
            return 0;
        if (line[n] == '\n') {
            line[n] = '\0';
            return 1;
        }
    }
    return 0;
}

/* Hands the statement to the translator: its SQLite text in *sqlite (malloc'ed), or the statement's error. */
static SQLRETURN translate(SQLHSTMT stmt, const Settings* settings, const char* sql, char** sqlite)
{
    *sqlite = NULL;
    /* The exchange is the SQL's byte count in decimal and a newline, then the SQL. The answer is a
       line "OK <n>" or "ERR <state> <native> <n>" followed by n bytes. Example: "SELECT 1" is sent
       as "8\n" and the text, and may come back as "OK 8\n" and its SQLite form. */
    if (!startTranslator(settings))
        return fail(stmt, "HY000", 0, "sqlserver_driver: cannot start the translator %s", settings->translator);
    char line[128];
    snprintf(line, sizeof line, "%zu\n", strlen(sql));
    /* Any broken exchange stops the translator, so the next statement starts a fresh one rather
       than reading a half-finished answer. */
    if (!sendAll(line, strlen(line)) || !sendAll(sql, strlen(sql)) || !receiveLine(line, sizeof line)) {
        stopTranslator();
        return fail(stmt, "HY000", 0, "sqlserver_driver: the translator %s ended without an answer (see %s)",
                    settings->translator, settings->translationLog[0] ? settings->translationLog : "its output");
    }
    char state[6] = "";
    long native = 0;
    size_t length = 0;
    const int ok = sscanf(line, "OK %zu", &length) == 1;
    /* %5s reads at most five characters into the six-byte state. */
    if (!ok && sscanf(line, "ERR %5s %ld %zu", state, &native, &length) != 3) {
        stopTranslator();
        return fail(stmt, "HY000", 0, "sqlserver_driver: the translator answered \"%s\"", line);
    }
    char* text = malloc(length + 1);
    if (!receiveAll(text, length)) {
        free(text);
        stopTranslator();
        return fail(stmt, "HY000", 0, "sqlserver_driver: the translator's answer was cut short");
    }
    text[length] = '\0';
    if (ok) {
        *sqlite = text;
        return SQL_SUCCESS;
    }
    /* A refused statement fails with the translator's SQLSTATE and native code and its message,
       prefixed as the imitated driver prefixes server messages. The statement is not run. */
    const SQLRETURN rc =
        fail(stmt, state, (SQLINTEGER)native, "[Microsoft][ODBC Driver 18 for SQL Server][SQL Server]%s", text);
    free(text);
    return rc;
}

/* ---- Environment, connection and statement handles ------------------------------------------------ */

SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output)
{
    /* State is kept only after the real driver succeeds, and it is bound to the handle that driver
       produced. */
    const SQLRETURN rc = REAL(SQLAllocHandle, SQLSMALLINT, SQLHANDLE, SQLHANDLE*)(type, input, output);
    if (!SQL_SUCCEEDED(rc))
        return rc;
    if (type == SQL_HANDLE_DBC) {
        for (int i = 0; i < MAX_HANDLES; ++i) {
            if (!connections[i]) {
                connections[i] = calloc(1, sizeof(Connection));
                connections[i]->handle = *output;
                /* At allocation no DSN is known, so the settings come from the environment only;
                   each connect reads them again with the DSN. */
                readSettings(connections[i], NULL);
                break;
            }
        }
    } else if (type == SQL_HANDLE_STMT) {
        for (int i = 0; i < MAX_HANDLES; ++i) {
            if (!statements[i]) {
                statements[i] = calloc(1, sizeof(Statement));
                statements[i]->handle = *output;
                /* The input handle is the connection; a connection without state leaves this NULL. */
                statements[i]->connection = connectionOf(input);
                break;
            }
        }
    }
    return rc;
}

static void releaseActive(Statement* s)
{
    /* Clears the claim only if this statement holds it, so another statement's claim is kept. */
    if (s && s->connection && s->connection->active == s->handle)
        s->connection->active = NULL;
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle)
{
    /* The diagnostic slot is freed first, so a later handle with the same value does not inherit
       an old message. The module's own state goes before the real handle is freed. */
    HandleDiag* d = diagOf(handle, 0);
    if (d)
        d->handle = NULL;
    if (type == SQL_HANDLE_STMT) {
        for (int i = 0; i < MAX_HANDLES; ++i) {
            if (statements[i] && statements[i]->handle == handle) {
                releaseActive(statements[i]);
                resetPiece(statements[i]);
                free(statements[i]->sql);
                free(statements[i]);
                statements[i] = NULL;
            }
        }
    } else if (type == SQL_HANDLE_DBC) {
        for (int i = 0; i < MAX_HANDLES; ++i) {
            if (connections[i] && connections[i]->handle == handle) {
                free(connections[i]->settings.fetchFailText);
                free(connections[i]);
                connections[i] = NULL;
            }
        }
    }
    return REAL(SQLFreeHandle, SQLSMALLINT, SQLHANDLE)(type, handle);
}

SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV env, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length)
{
    /* Environment handles and function lists pass through unchanged; no state is kept for them. */
    return REAL(SQLSetEnvAttr, SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER)(env, attribute, value, length);
}

SQLRETURN SQL_API SQLGetEnvAttr(SQLHENV env, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER max, SQLINTEGER* length)
{
    return REAL(SQLGetEnvAttr, SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER, SQLINTEGER*)(env, attribute, value, max,
                                                                                        length);
}

SQLRETURN SQL_API SQLGetFunctions(SQLHDBC dbc, SQLUSMALLINT function, SQLUSMALLINT* supported)
{
    return REAL(SQLGetFunctions, SQLHDBC, SQLUSMALLINT, SQLUSMALLINT*)(dbc, function, supported);
}

/* ---- Connecting ------------------------------------------------------------------------------------------ */

static SQLRETURN connectUtf8(SQLHDBC dbc, const char* function, const char* dsn, const char* user, const char* password)
{
    Connection* c = connectionOf(dbc);
    clearDiag(dbc);
    if (c) {
        /* Re-reading with the DSN lets the DSN's keys override the environment. Resetting dead and
           active lets a connection work again after an injected link failure. */
        readSettings(c, dsn);
        recordLogin(c, function, user, password);
        c->dead = 0;
        c->active = NULL;
    }
    /* Always calls the narrow real SQLConnect with UTF-8, even for SQLConnectW; an absent user or
       password is passed as empty text. */
    return REAL(SQLConnect, SQLHDBC, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT)(
        dbc, (SQLCHAR*)dsn, SQL_NTS, (SQLCHAR*)(user ? user : ""), SQL_NTS, (SQLCHAR*)(password ? password : ""),
        SQL_NTS);
}

static char* narrowCopy(const void* text, SQLINTEGER length)
{
    /* NULL becomes an empty string. SQL_NTS copies up to the terminator; any other length copies
       at most that many bytes. */
    if (!text)
        return strdup("");
    return length == SQL_NTS ? strdup((const char*)text) : strndup((const char*)text, (size_t)length);
}

SQLRETURN SQL_API SQLConnect(SQLHDBC dbc, SQLCHAR* dsn, SQLSMALLINT dsnLength, SQLCHAR* user, SQLSMALLINT userLength,
                             SQLCHAR* password, SQLSMALLINT passwordLength)
{
    char* d = narrowCopy(dsn, dsnLength);
    char* u = narrowCopy(user, userLength);
    char* p = narrowCopy(password, passwordLength);
    const SQLRETURN rc = connectUtf8(dbc, "SQLConnect", d, u, p);
    free(d), free(u), free(p);
    return rc;
}

SQLRETURN SQL_API SQLConnectW(SQLHDBC dbc, SQLWCHAR* dsn, SQLSMALLINT dsnLength, SQLWCHAR* user, SQLSMALLINT userLength,
                              SQLWCHAR* password, SQLSMALLINT passwordLength)
{
    /* The lengths are in characters. */
    char* d = toUtf8(dsn, dsnLength);
    char* u = toUtf8(user, userLength);
    char* p = toUtf8(password, passwordLength);
    const SQLRETURN rc = connectUtf8(dbc, "SQLConnectW", d, u, p);
    free(d), free(u), free(p);
    return rc;
}

static SQLRETURN driverConnectUtf8(SQLHDBC dbc, const char* function, const char* in, char* out, size_t outMax,
                                   size_t* outLength)
{
    Connection* c = connectionOf(dbc);
    clearDiag(dbc);
    if (c) {
        /* Without a DSN key, dsn is NULL and readSettings uses the environment only. */
        char* dsn = connectionValue(in, "DSN");
        char* user = connectionValue(in, "UID");
        char* password = connectionValue(in, "PWD");
        readSettings(c, dsn);
        recordLogin(c, function, user, password);
        c->dead = 0;
        c->active = NULL;
        free(dsn), free(user), free(password);
    }
    SQLSMALLINT length = 0;
    /* The real driver is never asked to prompt: there is no window and SQL_DRIVER_NOPROMPT,
       whatever completion the program asked for. */
    const SQLRETURN rc = REAL(SQLDriverConnect, SQLHDBC, SQLHWND, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                              SQLSMALLINT*, SQLUSMALLINT)(dbc, NULL, (SQLCHAR*)in, SQL_NTS, (SQLCHAR*)out,
                                                          (SQLSMALLINT)outMax, &length, SQL_DRIVER_NOPROMPT);
    if (outLength)
        *outLength = (size_t)length;
    return rc;
}

SQLRETURN SQL_API SQLDriverConnect(SQLHDBC dbc, SQLHWND window, SQLCHAR* in, SQLSMALLINT inLength, SQLCHAR* out,
                                   SQLSMALLINT outMax, SQLSMALLINT* outLength, SQLUSMALLINT completion)
{
    (void)window, (void)completion;
    char* text = narrowCopy(in, inLength);
    size_t length = 0;
    /* outMax is 0 when there is no output buffer. */
    const SQLRETURN rc = driverConnectUtf8(dbc, "SQLDriverConnect", text, (char*)out, out ? (size_t)outMax : 0, &length);
    if (outLength)
        *outLength = (SQLSMALLINT)length;
    free(text);
    return rc;
}

SQLRETURN SQL_API SQLDriverConnectW(SQLHDBC dbc, SQLHWND window, SQLWCHAR* in, SQLSMALLINT inLength, SQLWCHAR* out,
                                    SQLSMALLINT outMax, SQLSMALLINT* outLength, SQLUSMALLINT completion)
{
    (void)window, (void)completion;
    char* text = toUtf8(in, inLength);
    /* The real driver writes the completed string into this 2048-byte buffer; toWide then converts
       it, with outMax and *outLength counted in characters. */
    char result[2048] = "";
    size_t length = 0;
    const SQLRETURN rc = driverConnectUtf8(dbc, "SQLDriverConnectW", text, result, sizeof result, &length);
    if (out || outLength)
        toWide(result, out, outMax, outLength, 1, 0);
    free(text);
    return rc;
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC dbc)
{
    /* The settings and the dead flag stay until the next connect call reads or resets them. */
    Connection* c = connectionOf(dbc);
    if (c) {
        c->active = NULL;
        c->catalog[0] = '\0';
    }
    return REAL(SQLDisconnect, SQLHDBC)(dbc);
}

static int isTextAttribute(SQLINTEGER attribute)
{
    /* Connection attributes whose value is text, which the wide functions convert. */
    return attribute == SQL_ATTR_CURRENT_CATALOG || attribute == SQL_ATTR_TRACEFILE ||
           attribute == SQL_ATTR_TRANSLATE_LIB;
}

static SQLRETURN setCatalog(SQLHDBC dbc, const char* name)
{
    /* Never forwarded to the real driver. Any name succeeds, an empty one included; only a handle
       without state fails, and that failure records no diagnostic. */
    Connection* c = connectionOf(dbc);
    if (!c)
        return SQL_ERROR;
    snprintf(c->catalog, sizeof c->catalog, "%s", name ? name : "");
    recordCatalog(c);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length)
{
    clearDiag(dbc);
    if (attribute == SQL_ATTR_CURRENT_CATALOG) {
        /* The narrow length is in bytes, or SQL_NTS. */
        char* name = narrowCopy(value, length);
        const SQLRETURN rc = setCatalog(dbc, name);
        free(name);
        return rc;
    }
    return REAL(SQLSetConnectAttr, SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER)(dbc, attribute, value, length);
}

SQLRETURN SQL_API SQLSetConnectAttrW(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length)
{
    clearDiag(dbc);
    if (!isTextAttribute(attribute))
        return REAL(SQLSetConnectAttr, SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER)(dbc, attribute, value, length);
    /* The wide length is in bytes, so it is halved into characters: 12 bytes give 6 characters. */
    char* text = toUtf8(value, length == SQL_NTS ? SQL_NTS : length / (SQLINTEGER)sizeof(SQLWCHAR));
    SQLRETURN rc;
    if (attribute == SQL_ATTR_CURRENT_CATALOG)
        rc = setCatalog(dbc, text);
    else
        rc = REAL(SQLSetConnectAttr, SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER)(dbc, attribute, text, SQL_NTS);
    free(text);
    return rc;
}

SQLRETURN SQL_API SQLGetConnectAttr(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER max,
                                    SQLINTEGER* length)
{
    Connection* c = connectionOf(dbc);
    if (attribute == SQL_ATTR_CURRENT_CATALOG && c) {
        /* The catalog is answered from the connection: the value is cut to max-1 characters, and
           *length gives its full length without the terminator. */
        if (value && max > 0)
            snprintf(value, (size_t)max, "%s", c->catalog);
        if (length)
            *length = (SQLINTEGER)strlen(c->catalog);
        return SQL_SUCCESS;
    }
    return REAL(SQLGetConnectAttr, SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER, SQLINTEGER*)(dbc, attribute, value,
                                                                                            max, length);
}

SQLRETURN SQL_API SQLGetConnectAttrW(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER max,
                                     SQLINTEGER* length)
{
    /* Non-text attributes go through unchanged. Text is read narrow into 1024 bytes and converted,
       with max and *length in bytes. */
    if (!isTextAttribute(attribute))
        return SQLGetConnectAttr(dbc, attribute, value, max, length);
    char text[1024] = "";
    SQLINTEGER narrow = 0;
    const SQLRETURN rc = SQLGetConnectAttr(dbc, attribute, text, sizeof text, &narrow);
    if (SQL_SUCCEEDED(rc))
        toWide(text, value, max / (SQLINTEGER)sizeof(SQLWCHAR), length, 0, 1);
    return rc;
}

static int isTextInfo(SQLUSMALLINT type)
{
    /* Info types answered as text, which SQLGetInfoW converts; all others are numeric and pass
       through. */
    switch (type) {
    case SQL_DBMS_NAME:
    case SQL_DBMS_VER:
    case SQL_DRIVER_NAME:
    case SQL_DRIVER_VER:
    case SQL_DRIVER_ODBC_VER:
    case SQL_ODBC_VER:
    case SQL_DATA_SOURCE_NAME:
    case SQL_DATA_SOURCE_READ_ONLY:
    case SQL_SERVER_NAME:
    case SQL_DATABASE_NAME:
    case SQL_USER_NAME:
    case SQL_IDENTIFIER_QUOTE_CHAR:
    case SQL_CATALOG_NAME_SEPARATOR:
    case SQL_CATALOG_TERM:
    case SQL_SCHEMA_TERM:
    case SQL_TABLE_TERM:
    case SQL_PROCEDURE_TERM:
    case SQL_SEARCH_PATTERN_ESCAPE:
    case SQL_KEYWORDS:
    case SQL_SPECIAL_CHARACTERS:
    case SQL_XOPEN_CLI_YEAR:
    case SQL_COLLATION_SEQ:
    case SQL_ACCESSIBLE_TABLES:
    case SQL_ACCESSIBLE_PROCEDURES:
    case SQL_EXPRESSIONS_IN_ORDERBY:
    case SQL_LIKE_ESCAPE_CLAUSE:
    case SQL_MULT_RESULT_SETS:
    case SQL_MULTIPLE_ACTIVE_TXN:
    case SQL_NEED_LONG_DATA_LEN:
    case SQL_ORDER_BY_COLUMNS_IN_SELECT:
    case SQL_OUTER_JOINS:
    case SQL_PROCEDURES:
    case SQL_ROW_UPDATES:
    case SQL_INTEGRITY:
    case SQL_COLUMN_ALIAS:
    case SQL_DESCRIBE_PARAMETER:
    case SQL_CATALOG_NAME:
    case SQL_MAX_ROW_SIZE_INCLUDES_LONG:
        return 1;
    default:
        return 0;
    }
}

SQLRETURN SQL_API SQLGetInfo(SQLHDBC dbc, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT max, SQLSMALLINT* length)
{
    Connection* c = connectionOf(dbc);
    /* Only the DBMS name is replaced, and only when DbmsName is set; every other type comes from
       the real driver. */
    if (type == SQL_DBMS_NAME && c && c->settings.dbmsName[0]) {
        if (value && max > 0)
            snprintf(value, (size_t)max, "%s", c->settings.dbmsName);
        if (length)
            *length = (SQLSMALLINT)strlen(c->settings.dbmsName);
        return SQL_SUCCESS;
    }
    return REAL(SQLGetInfo, SQLHDBC, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT*)(dbc, type, value, max, length);
}

SQLRETURN SQL_API SQLGetInfoW(SQLHDBC dbc, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT max, SQLSMALLINT* length)
{
    /* The buffer size and the returned length are both in bytes here. */
    if (!isTextInfo(type))
        return SQLGetInfo(dbc, type, value, max, length);
    char text[2048] = "";
    SQLSMALLINT narrow = 0;
    const SQLRETURN rc = SQLGetInfo(dbc, type, text, sizeof text, &narrow);
    if (SQL_SUCCEEDED(rc))
        toWide(text, value, max / (SQLSMALLINT)sizeof(SQLWCHAR), length, 1, 1);
    return rc;
}

/* ---- Diagnostics ------------------------------------------------------------------------------------------ */

SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLCHAR* state,
                                SQLINTEGER* native, SQLCHAR* text, SQLSMALLINT max, SQLSMALLINT* length)
{
    HandleDiag* d = diagOf(handle, 0);
    /* The module's own diagnostic hides the real driver's for this handle. It is the only record,
       so record 2 and beyond give SQL_NO_DATA. */
    if (d && d->has) {
        if (record != 1)
            return SQL_NO_DATA;
        /* Copies six bytes: the five-character state and its terminator. */
        if (state)
            memcpy(state, d->diag.state, 6);
        if (native)
            *native = d->diag.native;
        if (text && max > 0)
            snprintf((char*)text, (size_t)max, "%s", d->diag.message);
        if (length)
            *length = (SQLSMALLINT)strlen(d->diag.message);
        return SQL_SUCCESS;
    }
    return REAL(SQLGetDiagRec, SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLCHAR*, SQLINTEGER*, SQLCHAR*, SQLSMALLINT,
                SQLSMALLINT*)(type, handle, record, state, native, text, max, length);
}

SQLRETURN SQL_API SQLGetDiagRecW(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLWCHAR* state,
                                 SQLINTEGER* native, SQLWCHAR* text, SQLSMALLINT max, SQLSMALLINT* length)
{
    SQLCHAR narrowState[6] = "";
    SQLCHAR message[2048] = "";
    SQLSMALLINT narrow = 0;
    const SQLRETURN rc = SQLGetDiagRec(type, handle, record, narrowState, native, message, sizeof message, &narrow);
    if (!SQL_SUCCEEDED(rc))
        return rc;
    /* The state goes into six wide characters, its five and a terminator. The message's max and
       length are in characters. */
    if (state)
        toWide((const char*)narrowState, state, 6, NULL, 1, 0);
    toWide((const char*)message, text, max, length, 1, 0);
    return rc;
}

SQLRETURN SQL_API SQLGetDiagField(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLSMALLINT field,
                                  SQLPOINTER value, SQLSMALLINT max, SQLSMALLINT* length)
{
    HandleDiag* d = diagOf(handle, 0);
    /* With the module's own diagnostic, SQL_DIAG_NUMBER is answered as 1 and any other field with
       SQL_NO_DATA. */
    if (d && d->has) {
        if (field == SQL_DIAG_NUMBER && value) {
            *(SQLINTEGER*)value = 1;
            return SQL_SUCCESS;
        }
        return SQL_NO_DATA;
    }
    return REAL(SQLGetDiagField, SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLSMALLINT,
                SQLSMALLINT*)(type, handle, record, field, value, max, length);
}

SQLRETURN SQL_API SQLGetDiagFieldW(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLSMALLINT field,
                                   SQLPOINTER value, SQLSMALLINT max, SQLSMALLINT* length)
{
    /* The program and the driver manager ask for numeric fields only. */
    return SQLGetDiagField(type, handle, record, field, value, max, length);
}

/* ---- Statements ------------------------------------------------------------------------------------------ */

SQLRETURN SQL_API SQLSetStmtAttr(SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length)
{
    /* Statement attributes pass through unchanged; the wide forms hand their arguments to the
       narrow real function as they are. */
    return REAL(SQLSetStmtAttr, SQLHSTMT, SQLINTEGER, SQLPOINTER, SQLINTEGER)(stmt, attribute, value, length);
}

SQLRETURN SQL_API SQLSetStmtAttrW(SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length)
{
    return SQLSetStmtAttr(stmt, attribute, value, length);
}

SQLRETURN SQL_API SQLGetStmtAttr(SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER max,
                                 SQLINTEGER* length)
{
    return REAL(SQLGetStmtAttr, SQLHSTMT, SQLINTEGER, SQLPOINTER, SQLINTEGER, SQLINTEGER*)(stmt, attribute, value, max,
                                                                                          length);
}

SQLRETURN SQL_API SQLGetStmtAttrW(SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER max,
                                  SQLINTEGER* length)
{
    return SQLGetStmtAttr(stmt, attribute, value, max, length);
}

static void closeCursor(Statement* s)
{
    /* Handles without state are ignored. */
    if (!s)
        return;
    releaseActive(s);
    resetPiece(s);
}

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT stmt, SQLUSMALLINT option)
{
    clearDiag(stmt);
    /* SQL_CLOSE and SQL_DROP end the cursor; SQL_UNBIND and SQL_RESET_PARAMS leave the claim and
       the held value. */
    if (option == SQL_CLOSE || option == SQL_DROP)
        closeCursor(statementOf(stmt));
    return REAL(SQLFreeStmt, SQLHSTMT, SQLUSMALLINT)(stmt, option);
}

SQLRETURN SQL_API SQLCloseCursor(SQLHSTMT stmt)
{
    closeCursor(statementOf(stmt));
    return REAL(SQLCloseCursor, SQLHSTMT)(stmt);
}

SQLRETURN SQL_API SQLCancel(SQLHSTMT stmt)
{
    /* Passes through without ending the statement's claim on the connection. */
    return REAL(SQLCancel, SQLHSTMT)(stmt);
}

SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT stmt, SQLSMALLINT* count)
{
    clearDiag(stmt);
    return REAL(SQLNumResultCols, SQLHSTMT, SQLSMALLINT*)(stmt, count);
}

SQLRETURN SQL_API SQLRowCount(SQLHSTMT stmt, SQLLEN* count)
{
    return REAL(SQLRowCount, SQLHSTMT, SQLLEN*)(stmt, count);
}

SQLRETURN SQL_API SQLMoreResults(SQLHSTMT stmt)
{
    const SQLRETURN rc = REAL(SQLMoreResults, SQLHSTMT)(stmt);
    /* When no further result exists, the cursor state is dropped, which ends the statement's
       claim. */
    if (rc == SQL_NO_DATA)
        closeCursor(statementOf(stmt));
    return rc;
}

SQLRETURN SQL_API SQLEndTran(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT completion)
{
    return REAL(SQLEndTran, SQLSMALLINT, SQLHANDLE, SQLSMALLINT)(type, handle, completion);
}

/* The columns of a new result, with the kinds the switches give them. */
static void describeResult(Statement* s)
{
    s->columnCount = 0;
    /* The return value is not checked; if the call fails, the count stays 0 and no column gets a
       kind. */
    REAL(SQLNumResultCols, SQLHSTMT, SQLSMALLINT*)(s->handle, &s->columnCount);
    if (s->columnCount > 255)
        s->columnCount = 255;
    const Settings* settings = &s->connection->settings;
    for (SQLSMALLINT i = 1; i <= s->columnCount; ++i) {
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        s->names[i][0] = '\0';
        REAL(SQLDescribeCol, SQLHSTMT, SQLUSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLSMALLINT*, SQLULEN*,
             SQLSMALLINT*, SQLSMALLINT*)(s->handle, (SQLUSMALLINT)i, (SQLCHAR*)s->names[i], sizeof s->names[i],
                                         &nameLength, &type, &size, &digits, &nullable);
        s->realTypes[i] = type;
        /* A name in both lists is treated as Time2. */
        s->kinds[i] = listed(settings->time2Columns, s->names[i])    ? Time2
                      : listed(settings->offsetColumns, s->names[i]) ? Offset
                                                                     : Plain;
    }
}

/* Every statement of the program runs here, whichever function it called. */
static SQLRETURN execute(SQLHSTMT stmt, const char* sql)
{
    Statement* s = statementOf(stmt);
    /* The diagnostic is cleared before the checks below, so a refusal leaves only its own message. */
    clearDiag(stmt);
    /* A statement without its state would run as the real driver runs it, untranslated and unimitated. */
    if (!s || !s->connection)
        return fail(stmt, "HY000", 0, "sqlserver_driver: a statement of an unknown connection (more than %d handles?)",
                    MAX_HANDLES);
    Connection* c = s->connection;
    /* The earlier cursor is closed before the checks, so its held value and its claim end even
       when the new statement is refused. */
    closeCursor(s);
    /* A dead connection refuses before MarsOff is checked, so a killed link always reports 08S01. */
    if (c->dead)
        return fail(stmt, "08S01", 0, "[Microsoft][ODBC Driver 18 for SQL Server]Communication link failure");
    /* Under MarsOff only another statement with unread rows blocks; the statement itself may run
       again, since closeCursor released its own claim. */
    if (c->settings.marsOff && c->active && c->active != stmt)
        return fail(stmt, "HY000", 0,
                    "[Microsoft][ODBC Driver 18 for SQL Server]Connection is busy with results for another hstmt");
    char* translated = NULL;
    /* Only with Translator set. A refused statement never reaches the real driver and keeps its
       previous sql. */
    if (c->settings.translator[0]) {
        const SQLRETURN translation = translate(stmt, &c->settings, sql, &translated);
        if (!SQL_SUCCEEDED(translation))
            return translation;
    }
    free(s->sql);
    /* Stores the untranslated text, so FetchFail matches what the program sent. */
    s->sql = strdup(sql);
    s->rowsFetched = 0;
    s->failed = 0;
    /* Always runs through the narrow SQLExecDirect with SQL_NTS, whichever function the program
       called. */
    const SQLRETURN rc =
        REAL(SQLExecDirect, SQLHSTMT, SQLCHAR*, SQLINTEGER)(stmt, (SQLCHAR*)(translated ? translated : sql), SQL_NTS);
    free(translated);
    if (SQL_SUCCEEDED(rc)) {
        /* Columns are described after every successful execute. Only a result with columns claims
           the connection, so a statement without a result set leaves it free. */
        describeResult(s);
        if (s->columnCount > 0)
            c->active = stmt;
    }
    return rc;
}

SQLRETURN SQL_API SQLExecDirect(SQLHSTMT stmt, SQLCHAR* sql, SQLINTEGER length)
{
    char* text = narrowCopy(sql, length);
    const SQLRETURN rc = execute(stmt, text);
    free(text);
    return rc;
}

SQLRETURN SQL_API SQLExecDirectW(SQLHSTMT stmt, SQLWCHAR* sql, SQLINTEGER length)
{
    /* The length is in characters. */
    char* text = toUtf8(sql, length);
    const SQLRETURN rc = execute(stmt, text);
    free(text);
    return rc;
}

static SQLSMALLINT reportedType(Statement* s, SQLUSMALLINT column, SQLSMALLINT type)
{
    /* Column 0, or any column past the described count, keeps the real driver's type. */
    if (!s || column == 0 || column > s->columnCount)
        return type;
    return s->kinds[column] == Time2 ? SQL_SS_TIME2 : s->kinds[column] == Offset ? SQL_SS_TIMESTAMPOFFSET : type;
}

SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT stmt, SQLUSMALLINT column, SQLCHAR* name, SQLSMALLINT max,
                                 SQLSMALLINT* nameLength, SQLSMALLINT* type, SQLULEN* size, SQLSMALLINT* digits,
                                 SQLSMALLINT* nullable)
{
    clearDiag(stmt);
    const SQLRETURN rc = REAL(SQLDescribeCol, SQLHSTMT, SQLUSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLSMALLINT*,
                              SQLULEN*, SQLSMALLINT*, SQLSMALLINT*)(stmt, column, name, max, nameLength, type, size,
                                                                    digits, nullable);
    Statement* s = statementOf(stmt);
    if (SQL_SUCCEEDED(rc) && type) {
        const SQLSMALLINT reported = reportedType(s, column, *type);
        /* Size and digits change only when the type is replaced: 16 for time2, 34 for
           datetimeoffset, and seven fraction digits. */
        if (reported != *type) {
            *type = reported;
            if (size)
                *size = reported == SQL_SS_TIME2 ? 16 : 34;
            if (digits)
                *digits = 7;
        }
    }
    return rc;
}

SQLRETURN SQL_API SQLDescribeColW(SQLHSTMT stmt, SQLUSMALLINT column, SQLWCHAR* name, SQLSMALLINT max,
                                  SQLSMALLINT* nameLength, SQLSMALLINT* type, SQLULEN* size, SQLSMALLINT* digits,
                                  SQLSMALLINT* nullable)
{
    /* The name is read narrow into 1024 bytes; max and nameLength are in characters. */
    char narrow[1024] = "";
    SQLSMALLINT length = 0;
    const SQLRETURN rc = SQLDescribeCol(stmt, column, (SQLCHAR*)narrow, sizeof narrow, &length, type, size, digits,
                                        nullable);
    if (SQL_SUCCEEDED(rc))
        toWide(narrow, name, max, nameLength, 1, 0);
    return rc;
}

static int isTextField(SQLUSMALLINT field)
{
    /* Column attributes answered as text, which SQLColAttributeW converts. */
    switch (field) {
    case SQL_DESC_BASE_COLUMN_NAME:
    case SQL_DESC_BASE_TABLE_NAME:
    case SQL_DESC_CATALOG_NAME:
    case SQL_DESC_LABEL:
    case SQL_DESC_LITERAL_PREFIX:
    case SQL_DESC_LITERAL_SUFFIX:
    case SQL_DESC_LOCAL_TYPE_NAME:
    case SQL_DESC_NAME:
    case SQL_DESC_SCHEMA_NAME:
    case SQL_DESC_TABLE_NAME:
    case SQL_DESC_TYPE_NAME:
    case SQL_COLUMN_NAME:
        return 1;
    default:
        return 0;
    }
}

SQLRETURN SQL_API SQLColAttribute(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field, SQLPOINTER text,
                                  SQLSMALLINT max, SQLSMALLINT* length, SQLLEN* number)
{
    clearDiag(stmt);
    const SQLRETURN rc = REAL(SQLColAttribute, SQLHSTMT, SQLUSMALLINT, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT,
                              SQLSMALLINT*, SQLLEN*)(stmt, column, field, text, max, length, number);
    /* Only the two type fields are adjusted; every other numeric field stays as the real driver
       gives it. */
    if (SQL_SUCCEEDED(rc) && number && (field == SQL_DESC_TYPE || field == SQL_DESC_CONCISE_TYPE))
        *number = reportedType(statementOf(stmt), column, (SQLSMALLINT)*number);
    return rc;
}

SQLRETURN SQL_API SQLColAttributeW(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field, SQLPOINTER text,
                                   SQLSMALLINT max, SQLSMALLINT* length, SQLLEN* number)
{
    if (!isTextField(field))
        return SQLColAttribute(stmt, column, field, text, max, length, number);
    char narrow[1024] = "";
    SQLSMALLINT n = 0;
    const SQLRETURN rc = SQLColAttribute(stmt, column, field, narrow, sizeof narrow, &n, number);
    /* The buffer size and the returned length are in bytes here. */
    if (SQL_SUCCEEDED(rc))
        toWide(narrow, text, max / (SQLSMALLINT)sizeof(SQLWCHAR), length, 1, 1);
    return rc;
}

/* ---- Rows ------------------------------------------------------------------------------------------------- */

static const char* fetchFailMessage(const char* state, SQLINTEGER* native)
{
    /* Maps the SQLSTATE to a native code and message. Any state other than 40001 and HYT00, 08S01
       included, gets the link-failure text. */
    if (strcmp(state, "40001") == 0) {
        *native = 1205;
        return "[Microsoft][ODBC Driver 18 for SQL Server][SQL Server]Transaction (Process ID 57) was deadlocked on "
               "lock resources with another process and has been chosen as the deadlock victim. Rerun the "
               "transaction.";
    }
    if (strcmp(state, "HYT00") == 0) {
        *native = 0;
        return "[Microsoft][ODBC Driver 18 for SQL Server]Query timeout expired";
    }
    *native = 10054;
    return "[Microsoft][ODBC Driver 18 for SQL Server]TCP Provider: Error code 0x2746";
}

SQLRETURN SQL_API SQLFetch(SQLHSTMT stmt)
{
    Statement* s = statementOf(stmt);
    clearDiag(stmt);
    /* Each fetch drops the held value, so the next row's columns are read afresh. */
    if (s)
        resetPiece(s);
    if (s && s->connection) {
        Connection* c = s->connection;
        const Settings* settings = &c->settings;
        /* After an injected failure, every later fetch fails: with 08S01 when the connection is
           dead, otherwise with the configured state and the link-failure text. */
        if (c->dead || s->failed)
            return fail(stmt, c->dead ? "08S01" : s->connection->settings.fetchFailState, 0,
                        "[Microsoft][ODBC Driver 18 for SQL Server]Communication link failure");
        /* Example: with "Orders|3|HYT00", fetches 1 and 2 reach the real driver. The third fails
           without reaching it, so rowsFetched stays 2. A row of 0 or below never matches. */
        if (settings->fetchFailText && s->sql && strstr(s->sql, settings->fetchFailText) &&
            s->rowsFetched + 1 == settings->fetchFailRow) {
            SQLINTEGER native = 0;
            const char* message = fetchFailMessage(settings->fetchFailState, &native);
            s->failed = 1;
            /* Only 08S01 kills the connection; 40001 and HYT00 affect this statement alone. */
            if (strcmp(settings->fetchFailState, "08S01") == 0)
                c->dead = 1;
            /* The claim is released so that, under MarsOff, other statements may run after the
               failure. */
            releaseActive(s);
            return fail(stmt, settings->fetchFailState, native, "%s", message);
        }
    }
    const SQLRETURN rc = REAL(SQLFetch, SQLHSTMT)(stmt);
    /* Successful rows are counted; SQL_NO_DATA means the result is read, which ends the claim. */
    if (s) {
        if (SQL_SUCCEEDED(rc))
            ++s->rowsFetched;
        else if (rc == SQL_NO_DATA)
            releaseActive(s);
    }
    return rc;
}

/* The whole value of a column from the real driver, as UTF-8 text or bytes; 0 for NULL. */
static int fetchWhole(Statement* s, SQLUSMALLINT column, SQLSMALLINT cType, char** out, size_t* length)
{
    /* Example: a 5000-byte text with room 4096. The first call fills 4095 bytes and a terminator,
       and the indicator 5000 exceeds the 4095 available, so size becomes 4095 and room 8192. The
       second call reports 905, which fits, so size ends at 5000. */
    size_t size = 0, room = 4096;
    char* value = malloc(room);
    for (;;) {
        SQLLEN indicator = 0;
        /* For SQL_C_CHAR the real driver spends one byte of each buffer on its terminator. */
        const size_t terminator = cType == SQL_C_CHAR ? 1 : 0;
        const SQLRETURN rc = REAL(SQLGetData, SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*)(
            s->handle, column, cType, value + size, (SQLLEN)(room - size), &indicator);
        /* SQL_NO_DATA means the previous call delivered the last part. */
        if (rc == SQL_NO_DATA)
            break;
        /* An error and NULL both return 0, so getPieces treats a failed read as a NULL value. */
        if (!SQL_SUCCEEDED(rc) || indicator == SQL_NULL_DATA) {
            free(value);
            *out = NULL;
            *length = 0;
            return 0;
        }
        const size_t available = room - size - terminator;
        /* A known length that fits ends the loop. SQL_NO_TOTAL or a larger length means the buffer
           was filled, less its terminator, so size moves by that much and the room doubles. */
        if (indicator != SQL_NO_TOTAL && (size_t)indicator <= available) {
            size += (size_t)indicator;
            break;
        }
        size += available;
        room *= 2;
        value = realloc(value, room);
    }
    /* Adds a terminator that length does not count. */
    value = realloc(value, size + 1);
    value[size] = '\0';
    *out = value;
    *length = size;
    return 1;
}

/* Serves the next piece of the held value into a buffer of max bytes, as Driver 18 does with long data. */
static SQLRETURN servePiece(Statement* s, SQLPOINTER buffer, SQLLEN max, SQLLEN* indicator, int unit, int text)
{
    /* Once the last piece is given, further calls answer SQL_NO_DATA. */
    if (s->pieceDone)
        return SQL_NO_DATA;
    /* A NULL value is served once, as SQL_NULL_DATA. */
    if (s->pieceNull) {
        s->pieceDone = 1;
        if (indicator)
            *indicator = SQL_NULL_DATA;
        return SQL_SUCCESS;
    }
    const size_t remaining = s->pieceLength - s->pieceOffset;
    /* Text keeps one unit for its terminator, and room is rounded down to whole units. Example:
       SQL_C_WCHAR with max 11 leaves 9 bytes, then 8. */
    const size_t terminator = text ? (size_t)unit : 0;
    size_t room = max > 0 && (size_t)max > terminator ? (size_t)max - terminator : 0;
    room -= room % (size_t)unit;
    const char* from = s->piece + s->pieceOffset;
    /* When the rest fits, it is copied and terminated, and the indicator gives its length; that
       piece is the last. */
    if (remaining <= room) {
        memcpy(buffer, from, remaining);
        if (text)
            memset((char*)buffer + remaining, 0, (size_t)unit);
        if (indicator)
            *indicator = (SQLLEN)remaining;
        s->pieceDone = 1;
        return SQL_SUCCESS;
    }
    size_t cut = room;
    if (text && s->connection->settings.shortPieces) {
        /* ShortPieces cuts the piece short by pieceCount % 4 bytes for UTF-8 (0, 1, 2, 3, 0 and so
           on) or alternately by 0 and 2 bytes for UTF-16. Example: a second UTF-8 piece with max
           10 has room 9 and is cut to 8. */
        const size_t shortBy = unit == 1 ? (size_t)(s->pieceCount % 4) : (size_t)(s->pieceCount % 2) * 2;
        cut = cut > shortBy ? cut - shortBy : 0;
        if (unit == 1) {
            /* Backs off while the byte at the cut continues a character, so no UTF-8 sequence is
               split. */
            while (cut > 0 && utf8Continuation((unsigned char)from[cut]))
                --cut;
        } else if (cut >= 2) {
            const unsigned short next = (unsigned short)((unsigned char)from[cut] | ((unsigned char)from[cut + 1] << 8));
            /* A unit in DC00-DFFF is the second half of a surrogate pair, so the cut moves back
               one unit to keep the pair whole. */
            if (next >= 0xDC00 && next <= 0xDFFF)
                cut -= 2;
        }
    }
    if (max > 0) {
        /* The buffer is filled with '#' before the data, so bytes after the terminator hold stale
           content rather than zeros. */
        memset(buffer, '#', (size_t)max);
        memcpy(buffer, from, cut);
        if (text)
            memset((char*)buffer + cut, 0, (size_t)unit);
    }
    /* With ShortPieces every piece but the last reports SQL_NO_TOTAL; otherwise the bytes still
       left, including this piece. */
    if (indicator)
        *indicator = s->connection->settings.shortPieces ? SQL_NO_TOTAL : (SQLLEN)remaining;
    /* Advances by what was copied, which may be less than room. */
    s->pieceOffset += cut;
    ++s->pieceCount;
    /* Every piece but the last ends with the 01004 truncation warning. */
    return warn(s->handle, "01004", "[Microsoft][ODBC Driver 18 for SQL Server]String data, right truncation");
}

static int isCharacterType(SQLSMALLINT type)
{
    /* Real SQL types whose values getPieces may serve as text. */
    return type == SQL_CHAR || type == SQL_VARCHAR || type == SQL_LONGVARCHAR || type == SQL_WCHAR ||
           type == SQL_WVARCHAR || type == SQL_WLONGVARCHAR;
}

static int isBinaryType(SQLSMALLINT type)
{
    /* Real SQL types whose values getPieces may serve in pieces as bytes under ShortPieces. */
    return type == SQL_BINARY || type == SQL_VARBINARY || type == SQL_LONGVARBINARY;
}

/* Character or binary data served by this driver rather than the real one. */
static SQLRETURN getPieces(Statement* s, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER buffer, SQLLEN max,
                           SQLLEN* indicator)
{
    /* A new column or C type fetches the whole value once: as UTF-8 for both text types, as bytes
       for binary. Later calls continue serving from it. */
    const int text = cType == SQL_C_CHAR || cType == SQL_C_WCHAR;
    if (s->pieceColumn != column || s->pieceType != cType) {
        resetPiece(s);
        s->pieceColumn = column;
        s->pieceType = cType;
        char* value = NULL;
        size_t length = 0;
        s->pieceNull = !fetchWhole(s, column, text ? SQL_C_CHAR : SQL_C_BINARY, &value, &length);
        if (!s->pieceNull && text && s->connection->settings.nulColumn[0] &&
            strcasecmp(s->names[column], s->connection->settings.nulColumn) == 0 && length > 0) {
            /* first skips continuation bytes so the NUL lands after a whole character. Example:
               "Ab" becomes "A", NUL, "b" with length 3. memmove also moves the terminator. */
            size_t first = 1;
            while (first < length && utf8Continuation((unsigned char)value[first]))
                ++first;
            value = realloc(value, length + 2);
            memmove(value + first + 1, value + first, length - first + 1);
            value[first] = '\0';
            ++length;
        }
        /* The NUL is inserted before conversion, so it becomes a zero UTF-16 unit. */
        if (!s->pieceNull && cType == SQL_C_WCHAR) {
            size_t bytes = 0;
            char* wide = convert("UTF-16LE", "UTF-8", value, length, &bytes);
            free(value);
            value = wide;
            length = bytes;
        }
        s->piece = value;
        s->pieceLength = length;
    }
    return servePiece(s, buffer, max, indicator, cType == SQL_C_WCHAR ? 2 : 1, text);
}

static void utcFromLocal(SQL_TIMESTAMP_STRUCT* ts, int offsetMinutes)
{
    /* Reads ts as a wall time at offsetMinutes and subtracts the offset; timegm carries
       out-of-range minutes into hours and days. localtime_r then gives the process's local time.
       Example: 10:00 at +60 is 09:00 UTC, which stays 09:00 in a UTC zone. The fraction is left
       unchanged. */
    struct tm t = {0};
    t.tm_year = ts->year - 1900;
    t.tm_mon = ts->month - 1;
    t.tm_mday = ts->day;
    t.tm_hour = ts->hour;
    t.tm_min = ts->minute - offsetMinutes;
    t.tm_sec = ts->second;
    const time_t utc = timegm(&t);
    struct tm local;
    localtime_r(&utc, &local);
    ts->year = (SQLSMALLINT)(local.tm_year + 1900);
    ts->month = (SQLUSMALLINT)(local.tm_mon + 1);
    ts->day = (SQLUSMALLINT)local.tm_mday;
    ts->hour = (SQLUSMALLINT)local.tm_hour;
    ts->minute = (SQLUSMALLINT)local.tm_min;
    ts->second = (SQLUSMALLINT)local.tm_sec;
}

static SQLRETURN textResult(Statement* s, const char* text, SQLSMALLINT cType, SQLPOINTER buffer, SQLLEN max,
                            SQLLEN* indicator)
{
    /* The indicator is in bytes here; 01004 is returned when the bytes plus a two-byte terminator
       exceed max, and the text is cut to fit. */
    if (cType == SQL_C_WCHAR) {
        SQLINTEGER length = 0;
        toWide(text, buffer, (SQLINTEGER)(max / (SQLLEN)sizeof(SQLWCHAR)), &length, 0, 1);
        if (indicator)
            *indicator = length;
        return (SQLLEN)length + 2 > max ? warn(s->handle, "01004", "String data, right truncation") : SQL_SUCCESS;
    }
    if (buffer && max > 0)
        snprintf(buffer, (size_t)max, "%s", text);
    if (indicator)
        *indicator = (SQLLEN)strlen(text);
    /* The indicator gives the full length; 01004 is returned when the length plus its terminator
       exceeds max. */
    return (SQLLEN)strlen(text) + 1 > max ? warn(s->handle, "01004", "String data, right truncation") : SQL_SUCCESS;
}

/* The SQL Server time and datetimeoffset columns, converted as Microsoft's driver converts them. */
static SQLRETURN getDateTime(Statement* s, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER buffer, SQLLEN max,
                             SQLLEN* indicator)
{
    /* A time value is served in one call; a second call on the same column answers SQL_NO_DATA. */
    if (s->pieceColumn == column && s->pieceDone)
        return SQL_NO_DATA;
    resetPiece(s);
    s->pieceColumn = column;
    s->pieceDone = 1;
    SQL_TIMESTAMP_STRUCT ts = {0};
    SQLLEN realIndicator = 0;
    /* The real value is always read as a timestamp, whatever the target. An error is returned as
       it is, with the real driver's diagnostics. */
    const SQLRETURN rc = REAL(SQLGetData, SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*)(
        s->handle, column, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &realIndicator);
    if (!SQL_SUCCEEDED(rc))
        return rc;
    if (realIndicator == SQL_NULL_DATA) {
        if (indicator)
            *indicator = SQL_NULL_DATA;
        return SQL_SUCCESS;
    }
    const int offset = s->connection->settings.offsetMinutes;
    const SQLUINTEGER fraction = ts.fraction; /* nanoseconds */
    char text[64];
    if (s->kinds[column] == Time2) {
        switch (cType) {
        case SQL_C_CHAR:
        case SQL_C_WCHAR:
            /* Nanoseconds divided by 100 give seven digits: 123456700 becomes "1234567". */
            snprintf(text, sizeof text, "%02u:%02u:%02u.%07u", ts.hour, ts.minute, ts.second, fraction / 100);
            return textResult(s, text, cType, buffer, max, indicator);
        case SQL_C_BINARY:
        case SQL_C_SS_TIME2: {
            /* Struct targets need room for the whole struct; a smaller buffer fails with 22003. */
            if (max < (SQLLEN)sizeof(SsTime2))
                return fail(s->handle, "22003", 0, "Numeric value out of range");
            SsTime2 t = {ts.hour, ts.minute, ts.second, fraction};
            memcpy(buffer, &t, sizeof t);
            if (indicator)
                *indicator = sizeof t;
            return SQL_SUCCESS;
        }
        case SQL_C_TYPE_TIME:
        case SQL_C_TIME: {
            SQL_TIME_STRUCT t = {ts.hour, ts.minute, ts.second};
            memcpy(buffer, &t, sizeof t);
            if (indicator)
                *indicator = sizeof t;
            /* The fractional seconds are dropped and reported as 01S07. */
            return fraction ? warn(s->handle, "01S07", "Fractional truncation") : SQL_SUCCESS;
        }
        case SQL_C_TYPE_TIMESTAMP:
        case SQL_C_TIMESTAMP: {
            /* A time read as a timestamp takes today's local date. */
            const time_t now = time(NULL);
            struct tm today;
            localtime_r(&now, &today);
            SQL_TIMESTAMP_STRUCT r = {(SQLSMALLINT)(today.tm_year + 1900), (SQLUSMALLINT)(today.tm_mon + 1),
                                      (SQLUSMALLINT)today.tm_mday, ts.hour, ts.minute, ts.second, fraction};
            memcpy(buffer, &r, sizeof r);
            if (indicator)
                *indicator = sizeof r;
            return SQL_SUCCESS;
        }
        default:
            return fail(s->handle, "07006", 0, "Restricted data type attribute violation");
        }
    }
    switch (cType) {
    case SQL_C_CHAR:
    case SQL_C_WCHAR:
        /* Text keeps the wall time as stored and appends the offset: -330 minutes is written as
           "-05:30". */
        snprintf(text, sizeof text, "%04d-%02u-%02u %02u:%02u:%02u.%07u %c%02d:%02d", ts.year, ts.month, ts.day, ts.hour,
                 ts.minute, ts.second, fraction / 100, offset < 0 ? '-' : '+', abs(offset) / 60, abs(offset) % 60);
        return textResult(s, text, cType, buffer, max, indicator);
    case SQL_C_BINARY:
    case SQL_C_SS_TIMESTAMPOFFSET: {
        if (max < (SQLLEN)sizeof(SsTimestampOffset))
            return fail(s->handle, "22003", 0, "Numeric value out of range");
        /* The struct keeps the stored wall time; an offset of 90 minutes splits into 1 and 30. */
        SsTimestampOffset t = {ts.year,   ts.month,          ts.day,
                               ts.hour,   ts.minute,         ts.second,
                               fraction,  (SQLSMALLINT)(offset / 60), (SQLSMALLINT)(offset % 60)};
        memcpy(buffer, &t, sizeof t);
        if (indicator)
            *indicator = sizeof t;
        return SQL_SUCCESS;
    }
    case SQL_C_TYPE_TIMESTAMP:
    case SQL_C_TIMESTAMP:
        /* Timestamp and date targets are converted into the client's time zone by utcFromLocal. */
        utcFromLocal(&ts, offset);
        memcpy(buffer, &ts, sizeof ts);
        if (indicator)
            *indicator = sizeof ts;
        return SQL_SUCCESS;
    case SQL_C_TYPE_DATE:
    case SQL_C_DATE: {
        utcFromLocal(&ts, offset);
        SQL_DATE_STRUCT d = {ts.year, ts.month, ts.day};
        memcpy(buffer, &d, sizeof d);
        if (indicator)
            *indicator = sizeof d;
        return SQL_SUCCESS;
    }
    default:
        /* Any other target is refused with 07006. */
        return fail(s->handle, "07006", 0, "Restricted data type attribute violation");
    }
}

SQLRETURN SQL_API SQLGetData(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER buffer, SQLLEN max,
                             SQLLEN* indicator)
{
    Statement* s = statementOf(stmt);
    clearDiag(stmt);
    /* Only columns described by execute are handled here; everything else goes to the real driver. */
    if (s && s->connection && column >= 1 && column <= s->columnCount) {
        const Settings* settings = &s->connection->settings;
        const SQLSMALLINT type = s->realTypes[column];
        /* Time2 and Offset columns are always served here, whatever the target type. */
        if (s->kinds[column] != Plain)
            return getDateTime(s, column, cType, buffer, max, indicator);
        const int nul = settings->nulColumn[0] && strcasecmp(s->names[column], settings->nulColumn) == 0;
        /* Character data is served in pieces only for a real character type, and only under
           ShortPieces or for the NulColumn; binary data only under ShortPieces. */
        if ((cType == SQL_C_CHAR || cType == SQL_C_WCHAR) && isCharacterType(type) && (settings->shortPieces || nul))
            return getPieces(s, column, cType, buffer, max, indicator);
        if (cType == SQL_C_BINARY && isBinaryType(type) && settings->shortPieces)
            return getPieces(s, column, cType, buffer, max, indicator);
    }
    return REAL(SQLGetData, SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*)(stmt, column, cType,
                                                                                             buffer, max, indicator);
}
