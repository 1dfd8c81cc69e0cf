"""Reads the statements the program sends to SQL Server as T-SQL and writes each for SQLite, so that the test
ODBC driver (sqlserver_driver.c, switch Translator) can run the SQL Server dialect against the sample database.

The driver starts this program once per process and keeps it: a request is "<length>\\n" and that many bytes
of UTF-8 T-SQL; the answer is "OK <length>\\n" and the SQLite text, or "ERR <SQLSTATE> <native> <length>\\n" and
a message, which the driver raises as the statement's error.

Every statement is parsed by sqlglot's T-SQL reader; one it cannot parse fails with 42000 and the parser's
message. Where sqlglot's reader accepts more than SQL Server does, the statement is checked (LIMIT, ||, GLOB,
a trailing comma, objects and functions SQL Server does not have). The parsed tree is then changed where SQLite
lacks the construct or reads it otherwise, and written in sqlglot's SQLite dialect:

- Table hints (WITH (NOLOCK)) are removed: SQLite has no table hints, and a reader of SQLite never blocks
  on a writer's row locks, which is all that NOLOCK changes.
- A string compared with a date column, or passed as the date argument of DetermineCycleDay, is converted as
  SQL Server converts it implicitly (the column's type outranks a character string): 'YYYYMMDD' and
  'YYYY-MM-DDThh:mm:ss' read alike under every login language, other forms by the language's DATEFORMAT, and
  a string SQL Server cannot convert fails the statement with SQL Server's error. The converted value is
  written as the sample stores such a value ('YYYY-MM-DD', or 'YYYY-MM-DD HH:MM:SS' with a time of day), so
  the comparison means on the sample what it means on SQL Server.
- TOP n becomes LIMIT n, and bracketed names double-quoted ones, by sqlglot's own writer.

SQL Server's catalog views sysobjects and syscolumns are not rewritten: the database under test has views of
those names (tests/support/sqlserver-catalog.sql).

Options: --database PATH (the SQLite database, whose declared column types say which columns hold dates),
--language NAME (the login's language: us_english by default; British, French, German, Italian and Spanish
read day before month), --log PATH (appends one JSON line per statement: the T-SQL, the SQLite text, what
was changed, or the error)."""

import argparse
import datetime
import json
import os
import re
import sqlite3
import sys
import urllib.parse

try:
    import sqlglot
    from sqlglot import exp
    from sqlglot.dialects.tsql import TSQL
    from sqlglot.errors import ParseError, TokenError
    from sqlglot.tokens import TokenType

    IMPORT_ERROR = None
except ImportError as error:  # every statement then fails with the reason
    IMPORT_ERROR = str(error)


class StatementError(Exception):
    def __init__(self, state, native, message):
        super().__init__(message)
        self.state = state
        self.native = native


# SQL Server's DATEFORMAT of a login language (sys.syslanguages).
DATE_FORMATS = {"us_english": "mdy", "english": "mdy", "british": "dmy", "français": "dmy", "french": "dmy",
                "deutsch": "dmy", "german": "dmy", "italiano": "dmy", "italian": "dmy", "español": "dmy",
                "spanish": "dmy"}

# The database's table-valued functions, with the position of their date parameter.
FUNCTIONS = {"determinecycleday": 0}

COMPARISONS = ("EQ", "NEQ", "GT", "GTE", "LT", "LTE")


class Schema:
    """The tables and views of the database as SQL Server would have them (not SQLite's own), and their
    columns' declared types."""

    def __init__(self, path):
        self.columns = {}
        if not path:
            return
        uri = "file:" + urllib.parse.quote(os.path.abspath(path)) + "?mode=ro"
        with sqlite3.connect(uri, uri=True) as db:
            names = [row[0] for row in db.execute(
                "SELECT name FROM sqlite_master WHERE type IN ('table', 'view') AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'")]
            for name in names:
                self.columns[name.lower()] = {
                    column.lower(): (declared or "").upper()
                    for column, declared in db.execute("SELECT name, type FROM pragma_table_info(?)", (name,))}

    def has_object(self, name):
        return name.lower() in self.columns

    def column_type(self, table, column):
        return self.columns.get(table.lower(), {}).get(column.lower())


def incorrect_syntax(token):
    return StatementError("42000", 102, f"Incorrect syntax near '{token.text}'.")


def check_tokens(sql):
    """What sqlglot's T-SQL reader takes although SQL Server does not."""
    tokens = TSQL().tokenizer.tokenize(sql)
    for i, token in enumerate(tokens):
        if token.token_type in (TokenType.LIMIT, TokenType.DPIPE, TokenType.GLOB):
            raise incorrect_syntax(token)
        if token.token_type == TokenType.COMMA:
            following = tokens[i + 1] if i + 1 < len(tokens) else None
            # The reader drops an empty item of a list ("SELECT a, FROM t"); SQL Server reports it.
            if following is None or following.token_type in (
                    TokenType.FROM, TokenType.WHERE, TokenType.ORDER_BY, TokenType.GROUP_BY, TokenType.R_PAREN,
                    TokenType.COMMA, TokenType.SEMICOLON):
                raise incorrect_syntax(following or token)


def check_objects(tree, schema):
    for table in tree.find_all(exp.Table):
        if isinstance(table.this, exp.Anonymous):
            if table.this.name.lower() not in FUNCTIONS:
                raise StatementError("42S02", 208, f"Invalid object name '{table.this.name}'.")
        elif not schema.has_object(table.name):
            raise StatementError("42S02", 208, f"Invalid object name '{table.name}'.")
    for function in tree.find_all(exp.Anonymous):
        if not isinstance(function.parent, exp.Table):
            raise StatementError("42000", 195, f"'{function.name}' is not a recognized built-in function name.")


def remove_table_hints(tree, changes):
    for table in tree.find_all(exp.Table):
        hints = table.args.get("hints")
        if hints:
            changes.append("WITH (" + ", ".join(h.sql(dialect="tsql") for h in hints) + ") on " + table.alias_or_name)
            table.set("hints", None)


def column_type(column, schema):
    """The declared type of a column, found through the FROM clause of its SELECT."""
    select = column.find_ancestor(exp.Select)
    if select is None:
        return None
    tables = [t for t in select.find_all(exp.Table) if t.find_ancestor(exp.Select) is select and isinstance(t.this, exp.Identifier)]
    qualifier = column.table
    if qualifier:
        tables = [t for t in tables if t.alias_or_name.lower() == qualifier.lower()]
    types = [schema.column_type(t.name, column.name) for t in tables]
    types = [t for t in types if t]
    return types[0] if len(types) == 1 else None


class DateReader:
    """SQL Server's implicit conversion of a character string to datetime."""

    UNSEPARATED = re.compile(r"^(\d{4})(\d{2})(\d{2})(?:\s+(\d{1,2}):(\d{2})(?::(\d{2})(?:\.(\d{1,3}))?)?)?$")
    ISO8601 = re.compile(r"^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,3}))?)?$")
    YEAR_FIRST = re.compile(r"^(\d{4})[-/.](\d{1,2})[-/.](\d{1,2})(?:\s+(\d{1,2}):(\d{2})(?::(\d{2})(?:\.(\d{1,3}))?)?)?$")
    YEAR_LAST = re.compile(r"^(\d{1,2})[-/.](\d{1,2})[-/.](\d{4})(?:\s+(\d{1,2}):(\d{2})(?::(\d{2})(?:\.(\d{1,3}))?)?)?$")

    def __init__(self, date_format):
        self.date_format = date_format

    def read(self, text, declared):
        # The date, datetime2 and datetimeoffset types read year-first numeric dates as year-month-day
        # under every DATEFORMAT; datetime and smalldatetime follow the DATEFORMAT.
        follows_format = declared in ("DATETIME", "SMALLDATETIME")
        value = text.strip()
        for pattern, order in ((self.UNSEPARATED, "ymd"), (self.ISO8601, "ymd"),
                               (self.YEAR_FIRST, "ydm" if follows_format and self.date_format == "dmy" else "ymd"),
                               (self.YEAR_LAST, self.date_format)):
            match = pattern.match(value)
            if match:
                return self.build(match.groups(), order, declared)
        raise StatementError("22007", 241, "Conversion failed when converting date and/or time from character string.")

    def build(self, groups, order, declared):
        first, second, third, hour, minute, second_, fraction = groups
        parts = {"ymd": (first, second, third), "ydm": (first, third, second),
                 "mdy": (third, first, second), "dmy": (third, second, first)}[order]
        try:
            return datetime.datetime(int(parts[0]), int(parts[1]), int(parts[2]), int(hour or 0), int(minute or 0),
                                     int(second_ or 0), int((fraction or "0").ljust(3, "0")) * 1000)
        except ValueError:
            raise StatementError("22008", 242, f"The conversion of a varchar data type to a {declared.lower()} data "
                                               "type resulted in an out-of-range value.") from None


def sample_form(value):
    """How the sample database stores a date ('YYYY-MM-DD') or a date-time ('YYYY-MM-DD HH:MM:SS[.fff]')."""
    if value.time() == datetime.time(0):
        return value.strftime("%Y-%m-%d")
    text = value.strftime("%Y-%m-%d %H:%M:%S")
    return text + f".{value.microsecond // 1000:03d}" if value.microsecond else text


def is_date_type(declared):
    return declared is not None and "DATE" in declared


def convert_date_literals(tree, schema, reader, changes):
    def convert(literal, declared, where):
        converted = sample_form(reader.read(literal.this, declared))
        changes.append(f"'{literal.this}' as {declared.lower()} {where}: '{converted}'")
        literal.replace(exp.Literal.string(converted))

    for kind in COMPARISONS:
        for comparison in list(tree.find_all(getattr(exp, kind))):
            left, right = comparison.this, comparison.expression
            for column, other in ((left, right), (right, left)):
                if isinstance(column, exp.Column) and isinstance(other, exp.Literal) and other.is_string:
                    declared = column_type(column, schema)
                    if is_date_type(declared):
                        convert(other, declared, "against " + column.sql(dialect="tsql"))
    for table in list(tree.find_all(exp.Table)):
        if isinstance(table.this, exp.Anonymous) and table.this.name.lower() in FUNCTIONS:
            arguments = table.this.expressions
            position = FUNCTIONS[table.this.name.lower()]
            if position < len(arguments) and isinstance(arguments[position], exp.Literal) and arguments[position].is_string:
                convert(arguments[position], "DATETIME", "for " + table.this.name)


def translate(sql, schema, reader):
    """The SQLite text of one T-SQL statement, and what was changed."""
    if IMPORT_ERROR:
        raise StatementError("HY000", 0, "The T-SQL translator cannot run: " + IMPORT_ERROR)
    try:
        check_tokens(sql)
        trees = sqlglot.parse(sql, read="tsql")
    except (ParseError, TokenError) as error:
        raise StatementError("42000", 102, "Incorrect syntax: " + str(error).splitlines()[0]) from None
    trees = [tree for tree in trees if tree is not None]
    if len(trees) != 1:
        raise StatementError("HY000", 0, f"The translator runs one statement at a time; this text holds {len(trees)}.")
    tree = trees[0]
    check_objects(tree, schema)
    changes = []
    remove_table_hints(tree, changes)
    convert_date_literals(tree, schema, reader, changes)
    return tree.sql(dialect="sqlite"), changes


def read_request(stream):
    header = stream.readline()
    if not header:
        return None
    return stream.read(int(header))


def answer(stream, head, text):
    data = text.encode("utf-8")
    stream.write(f"{head} {len(data)}\n".encode("ascii") + data)
    stream.flush()


def main():
    options = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    options.add_argument("--database")
    options.add_argument("--language", default="us_english")
    options.add_argument("--log")
    args = options.parse_args()
    schema = Schema(args.database)
    date_format = DATE_FORMATS.get(args.language.lower())
    log = open(args.log, "a", encoding="utf-8") if args.log else None
    requests, replies = sys.stdin.buffer, sys.stdout.buffer
    while True:
        request = read_request(requests)
        if request is None:
            break
        sql = request.decode("utf-8", errors="replace")
        record = {"tsql": sql}
        try:
            if sql.encode("utf-8") != request:
                raise StatementError("HY000", 0, "The statement's text is not UTF-8.")
            if date_format is None:
                raise StatementError("HY000", 0, f"Unknown login language '{args.language}'.")
            record["sqlite"], record["changes"] = translate(sql, schema, DateReader(date_format))
            answer(replies, "OK", record["sqlite"])
        except StatementError as error:
            record["error"] = f"[{error.state}] ({error.native}) {error}"
            answer(replies, f"ERR {error.state} {error.native}", str(error))
        except Exception as error:  # a fault of the translator: the statement fails, the reason is kept
            record["error"] = f"translator fault: {type(error).__name__}: {error}"
            answer(replies, "ERR HY000 0", record["error"])
        if log:
            log.write(json.dumps(record, ensure_ascii=False) + "\n")
            log.flush()


if __name__ == "__main__":
    main()
