#!/usr/bin/env python3
"""Checks that two builds of the extractor write the same files: every optimisation must leave the output as it was.

For each school size, each program runs the same sequence on its own copy of the school:
  first export (run --demo into an empty folder), nightly export (run --demo into that folder again),
  first update (run --att into an empty folder), 1% of the attendance codes changed in the source,
  second update (run --att into the same folder).
After each step the folder is kept, and the two programs' folders are compared file by file, byte for byte,
with the moments a run stamps into its files masked (the "Generated" line, the export date and update
pragmas, the timing block, the status time and the stored update time, the update file's name, and in the
run summary its moments, the seconds of the run and of each step, the update file's name, and the folder,
which is each program's own).
The attendance cache is compared as its schema and its rows in storage order. Log files and the folder
lock's note are not export files and are left out.

    compare_outputs.py --before BIN --after BIN [--sizes 5000,50000] [--build DIR] [--out DIR]

BIN is an ardentis-extractor binary; --build is the build directory whose sample-database kit generates
the schools (default build-bench), --out where schools and runs go (default bench/out). Exit code 1 when
any file differs.
"""
import argparse
import filecmp
import re
import shutil
import sqlite3
import subprocess
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import bench  # noqa: E402

SKIPPED = re.compile(r"^(Ardentis--.*\.log|Ardentis\.lock|BridgeStatus\.tmp)$")
STAMPED_LINES = [re.compile(p) for p in (
    rb"^// Generated : ", rb"^#pragma update ", rb"^#pragma exportdate ", rb"^//  (Start|End|Difference): ")]
DIGITS = re.compile(rb"[0-9]")
SUMMARY_STAMPS = re.compile(rb'("(?:started|ended|exportFolder)": "|"updateFile": "Update |"seconds": )[^",\r\n]*')


def masked(path):
    data = path.read_bytes()
    name = path.name
    if name.endswith(".PDE") or name.endswith(".PDU"):
        lines = data.split(b"\r\n")
        return b"\r\n".join(DIGITS.sub(b"N", line) if any(p.match(line) for p in STAMPED_LINES) else line
                            for line in lines)
    if name == "Data ExtractorStatus.tmp":
        return DIGITS.sub(b"N", data)
    if name == "SchoolConfig.xml":
        return re.sub(rb'(UpdateDateTimeValue=")[^"]*', rb"\1*", data)
    if name.endswith(".summary.json"):
        return SUMMARY_STAMPS.sub(rb"\1*", data)
    return data


def cache_dump(path):
    with sqlite3.connect(path) as db:
        lines = [f"schema {row}" for row in db.execute("SELECT type, name, sql FROM sqlite_master ORDER BY name")]
        tables = [r[0] for r in db.execute("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name")]
        for table in tables:
            for row in db.execute(f'SELECT rowid, * FROM "{table}" ORDER BY rowid'):
                lines.append(f"{table} {row}")
    return lines


def files_of(folder):
    """Relative path -> path; update files numbered in name order, since their names carry the run's moment."""
    result = {}
    updates = sorted(p for p in folder.glob("Update *.PDU"))
    renamed = {p: f"Update #{i}.PDU" for i, p in enumerate(updates, 1)}
    for path in sorted(folder.rglob("*")):
        if not path.is_file() or SKIPPED.match(path.name):
            continue
        relative = renamed.get(path, str(path.relative_to(folder)))
        result[relative] = path
    return result


def compare_folders(before, after):
    differences = []
    a, b = files_of(before), files_of(after)
    for name in sorted(set(a) | set(b)):
        if name not in a or name not in b:
            differences.append(f"{name}: only in {'after' if name in b else 'before'}")
            continue
        if name.endswith("Attendance.db"):
            left, right = cache_dump(a[name]), cache_dump(b[name])
            if left != right:
                first = next((i for i, (x, y) in enumerate(zip(left, right)) if x != y), min(len(left), len(right)))
                differences.append(f"{name}: cache differs from row {first} ({len(left)} and {len(right)} lines)")
            continue
        if name.endswith(".jpg") and filecmp.cmp(a[name], b[name], shallow=False):
            continue
        left, right = masked(a[name]), masked(b[name])
        if left != right:
            lines_left, lines_right = left.split(b"\n"), right.split(b"\n")
            first = next((i for i, (x, y) in enumerate(zip(lines_left, lines_right)) if x != y),
                         min(len(lines_left), len(lines_right)))
            differences.append(f"{name}: differs from line {first + 1}")
    return differences, len(set(a) & set(b))


def run(program, mode, folder, ini, log):
    argv = bench.program_argv({"program": program}, mode, folder)
    with open(log, "ab") as out:
        result = subprocess.run(argv, env=bench.odbc_env(ini), stdout=out, stderr=subprocess.STDOUT)
    if result.returncode != 0:
        raise RuntimeError(f"{program} {mode} into {folder} failed (exit {result.returncode}); see {log}")


def sequence(tools, program, school, work):
    """The runs of one program; returns the kept folder of each step."""
    bench.fresh_dir(work)
    ini = bench.private_copy(tools, school, work / "source")
    log = work / "runs.log"
    steps = {}
    export = work / "export"
    export.mkdir()
    run(program, "--demo", export, ini, log)
    steps["first export"] = shutil.copytree(export, work / "after-first-export", symlinks=True)
    run(program, "--demo", export, ini, log)
    steps["nightly export"] = export
    update = work / "update"
    update.mkdir()
    run(program, "--att", update, ini, log)
    steps["first update"] = shutil.copytree(update, work / "after-first-update", symlinks=True)
    bench.change_one_percent_of_codes(work / "source" / "sample.db")
    run(program, "--att", update, ini, log)
    steps["second update"] = update
    return steps


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--before", required=True)
    parser.add_argument("--after", required=True)
    parser.add_argument("--sizes", default="5000,50000")
    parser.add_argument("--build", default=str(HERE.parent / "build-bench"))
    parser.add_argument("--out", default=str(HERE / "out"))
    args = parser.parse_args()
    build, out = Path(args.build).resolve(), Path(args.out).resolve()
    tools = {"make_sample": build / "tools" / "sampledb" / "make-sample",
             "extension": build / "tools" / "sampledb" / "determinecycleday.so",
             "write_odbcini": HERE.parent / "tools" / "sampledb" / "write-odbcini",
             "generator_mtime": int((build / "tools" / "sampledb" / "sampledb-generate").stat().st_mtime)}
    today = time.strftime("%Y-%m-%d")
    failed = False
    for size in [int(s) for s in args.sizes.split(",") if s]:
        school = bench.make_school(tools, out / "schools", size, today)
        work = out / "compare" / f"s{size}"
        before = sequence(tools, Path(args.before).resolve(), school, work / "before")
        after = sequence(tools, Path(args.after).resolve(), school, work / "after")
        for step in before:
            differences, compared = compare_folders(before[step], after[step])
            status = "same" if not differences else f"{len(differences)} DIFFERENT"
            print(f"{size:,} students, {step}: {compared} files compared, {status}", flush=True)
            for difference in differences[:20]:
                print(f"    {difference}")
            failed = failed or bool(differences)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
