#!/usr/bin/env python3
"""Lists the SELECT statements a run of the extractor sent to the database, in order, one per line.

The run's log file holds every statement at level 9, Base64-encoded on a "proprietary:" line; the statements
that read data are those right after ODBCDataAccess::RunQuery's "Running Query". Table and field existence
probes and record counts are the program's own overhead and are left out on purpose: the baseline does only
the work that any export of these datasets must do.

    extract_selects.py LOGFILE > selects.sql
"""
import base64
import sys

RUNNING = b"ODBCDataAccess::RunQuery: Running Query"
JOB = b"BridgeTaskBase::PutJobText: "
MARKER = b"proprietary:"
PREFIX = ": Proprietary   : "


def selects_with_jobs(log_bytes):
    """(job, statement) pairs: job is the progress text ("Reading Student Grades...") the statement ran under."""
    take = False
    job = ""
    for line in log_bytes.split(b"\r\n"):
        if JOB in line:
            job = line.split(JOB, 1)[1].decode("utf-8", "replace")
        elif line.endswith(RUNNING):
            take = True
        elif take and line.startswith(MARKER):
            entry = base64.b64decode(line[len(MARKER):]).decode("utf-8")
            statement = entry.split(PREFIX, 1)[1]
            if "\n" in statement or "\r" in statement:
                raise SystemExit("extract_selects: a statement spans lines; the one-per-line list cannot hold it")
            yield job, statement
            take = False


def selects(log_bytes):
    for _, statement in selects_with_jobs(log_bytes):
        yield statement


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    with open(sys.argv[1], "rb") as log:
        count = 0
        for statement in selects(log.read()):
            print(statement)
            count += 1
    if count == 0:
        raise SystemExit("extract_selects: no statements found in " + sys.argv[1])


if __name__ == "__main__":
    main()
