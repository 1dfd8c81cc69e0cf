#!/usr/bin/env python3
"""Measures the extractor against its same-stack baselines and floors; bench/run builds the tools and calls this.

For every school size, REPEAT times and pair by pair in the same round:
  demo  - `run --demo` into an empty folder (the first export), then again into that folder (the nightly
          export: photos exist and are skipped); the ODBC baseline running the nightly run's own SELECTs
          (taken from the run's level-9 log) to TSV files, in two parts: the photo SELECTs and the others;
          the photo floor converting the photos of the photo SELECTs; the sqlite3 shell running the SELECTs
          to TSV. Nightly / baseline (both parts) and first / (the other SELECTs' baseline + photo floor,
          which reads the photo rows itself) are the ratios.
  att   - on a private copy of the school: the first `run --att` (a full school year into a new cache), then
          1% of the attendance codes changed in the source and a second `run --att`; after each, the
          attendance floor runs that update's attendance SELECTs into a cache as the program found it. The
          cache load's time over the floor's is the ratio; the export from the cache is also set against
          cache_insert_baseline's rows per second.
Every process runs under /usr/bin/time; results are medians over the rounds, ratios are taken inside a round
and then their median is reported. Results go to OUT/results.json and OUT/results.md.
"""
import argparse
import json
import os
import re
import shutil
import sqlite3
import statistics
import subprocess
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import extract_selects  # noqa: E402

DSN = "ArdentisSample"
SCHOOL = "12"


class Measured:
    """One process run: wall/user/sys seconds, peak resident set (KiB), stdout lines with arrival times."""

    def __init__(self, wall, user, system, max_rss_kib, lines, returncode):
        self.wall, self.user, self.system = wall, user, system
        self.cpu = user + system
        self.max_rss_kib = max_rss_kib
        self.lines = lines
        self.returncode = returncode

    def as_dict(self):
        return {"wall": self.wall, "user": self.user, "sys": self.system, "cpu": self.cpu,
                "max_rss_kib": self.max_rss_kib}


def measure(argv, env, log_dir, name):
    """Runs argv under /usr/bin/time; stdout lines are time-stamped as they arrive (the program flushes each)."""
    time_file = log_dir / f"{name}.time"
    stderr_file = log_dir / f"{name}.stderr"
    lines = []
    with open(stderr_file, "wb") as err:
        start = time.monotonic()
        process = subprocess.Popen(["/usr/bin/time", "-o", str(time_file), "-f", "%e %U %S %M", *argv],
                                   stdout=subprocess.PIPE, stderr=err, env=env)
        child = None
        for raw in process.stdout:
            child = child or child_pid(process.pid)
            stamp = (time.monotonic() - start, raw.decode("utf-8", "replace").rstrip("\r\n"), cpu_seconds(child))
            lines.append(stamp)
        returncode = process.wait()
    fields = time_file.read_text().split("\n")
    values = [line for line in fields if re.match(r"^[0-9.]+ [0-9.]+ [0-9.]+ [0-9]+$", line)]
    if not values:
        raise RuntimeError(f"{name}: no timing from /usr/bin/time: {time_file.read_text()!r}")
    wall, user, system, rss = values[-1].split()
    (log_dir / f"{name}.stdout").write_text("\n".join(f"{t:9.3f} {c or 0:8.2f} {l}" for t, l, c in lines) + "\n")
    return Measured(float(wall), float(user), float(system), int(rss), lines, returncode)


TICKS = os.sysconf("SC_CLK_TCK")


def child_pid(pid):
    """The process that /usr/bin/time started."""
    try:
        children = Path(f"/proc/{pid}/task/{pid}/children").read_text().split()
        return int(children[0]) if children else None
    except OSError:
        return None


def cpu_seconds(pid):
    """User + system seconds the process has used so far, or None once it is gone."""
    if pid is None:
        return None
    try:
        fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / TICKS
    except (OSError, IndexError, ValueError):
        return None


def require_success(measured, what, log_dir, name):
    ok = measured.returncode == 0
    if name.startswith("program"):
        ok = ok and any(line == "bridge_complete" for _, line, _ in measured.lines)
    if not ok:
        raise RuntimeError(f"{what} failed (exit {measured.returncode}); see {log_dir}/{name}.stderr/.stdout")


def fresh_dir(path):
    if path.exists():
        shutil.rmtree(path)
    path.mkdir(parents=True)
    return path


def program_argv(tools, mode, out_dir):
    return [str(tools["program"]), "run", mode, "--path", str(out_dir), "--dsn", DSN, "--user", "bench",
            "--pwdencode", "00", "--school", SCHOOL, "--log", "consoleoff"]


def log_file(out_dir):
    logs = sorted(out_dir.glob("Ardentis--*.log"))
    if not logs:
        raise RuntimeError(f"no log file in {out_dir}")
    return logs[-1]


def log_size(out_dir):
    logs = sorted(out_dir.glob("Ardentis--*.log"))
    return logs[-1].stat().st_size if logs else 0


def write_selects(log_path, target, offset=0):
    """The statements of the run whose log entries start at byte offset (runs of a day share one log)."""
    statements = list(extract_selects.selects(log_path.read_bytes()[offset:]))
    target.write_text("".join(s + "\n" for s in statements))
    return statements


def write_shell_script(statements, extension, out_dir, target):
    lines = [".bail on", ".mode tabs", ".headers off", f".load {extension}"]
    for i, statement in enumerate(statements, 1):
        lines.append(f".output {out_dir}/{i:03d}.tsv")
        lines.append(statement + ";")
    lines.append(".output stdout")
    target.write_text("\n".join(lines) + "\n")


# ---- schools ------------------------------------------------------------------------------------------

def make_school(tools, schools_dir, students, today):
    """Generates (or reuses) the school of this size for today; the generator is deterministic."""
    school = schools_dir / f"s{students}"
    stamp = school / "stamp"
    wanted = f"students={students} seed=1 today={today} generator={tools['generator_mtime']}"
    if not (stamp.exists() and stamp.read_text() == wanted and (school / "sample.db").exists()):
        fresh_dir(school)
        subprocess.run([str(tools["make_sample"]), str(school), "--students", str(students), "--seed", "1",
                        "--today", today], check=True, stdout=subprocess.DEVNULL)
        stamp.write_text(wanted)
    return school


def odbc_env(ini):
    env = dict(os.environ)
    env["ODBCINI"] = str(ini)
    return env


def private_copy(tools, school, target_dir):
    """A copy of the school's database with its own odbc.ini, for runs that change the source."""
    fresh_dir(target_dir)
    shutil.copyfile(school / "sample.db", target_dir / "sample.db")
    subprocess.run([str(tools["write_odbcini"]), "--ini", str(target_dir / "odbc.ini"), "--dsn", DSN,
                    "--database", str(target_dir / "sample.db"), "--extension", str(tools["extension"])],
                   check=True, stdout=subprocess.DEVNULL)
    return target_dir / "odbc.ini"


# School 12's codes swapped for another code of the same school; other schools' rows are not exported.
CODE_SWAP = "CASE AbsenteeReason_Id WHEN 1 THEN 2 WHEN 2 THEN 1 WHEN 3 THEN 7 WHEN 7 THEN 3 WHEN 4 THEN 5 " \
            "WHEN 5 THEN 4 WHEN 6 THEN 7 WHEN 8 THEN 2 ELSE AbsenteeReason_Id END"
ATTENDANCE_TABLES = ["Student_Absense", "Student_LateArrival", "Student_EarlyDismissal", "Student_Period_Absense"]


def change_one_percent_of_codes(database):
    with sqlite3.connect(database) as db:
        changed = 0
        for table in ATTENDANCE_TABLES:
            changed += db.execute(f"UPDATE {table} SET AbsenteeReason_Id = {CODE_SWAP} "
                                  "WHERE ID % 100 = 37 AND AbsenteeReason_Id IS NOT NULL").rowcount
    return changed


def cache_rows(out_dir):
    database = out_dir / "Attendance" / "Attendance.db"
    if not database.exists():
        return 0
    with sqlite3.connect(database) as db:
        tables = [r[0] for r in db.execute("SELECT name FROM sqlite_master WHERE type='table'")]
        return sum(db.execute(f'SELECT COUNT(*) FROM "{t}"').fetchone()[0] for t in tables
                   if t.upper() != "UPDATECONFIG")


def update_file_rows(out_dir):
    rows = 0
    for pdu in out_dir.glob("*.PDU"):
        rows += sum(1 for line in pdu.read_bytes().split(b"\r\n") if line and b"\t" in line)
    return rows


# ---- phases from progress lines -----------------------------------------------------------------------

def attendance_phases(lines):
    """Seconds of the cache load (the first "Reading Student ... Attendance" line to the first "Reading Cached"
    line) and of the export from the cache (from there to "Export complete."), from the time-stamped progress;
    wall time, and the program's CPU time (user + system) where /proc could tell it."""
    marks = {}
    for stamp, line, cpu in lines:
        text = line.split("\t", 1)[1] if "\t" in line else line
        if "load" not in marks and text.startswith("Reading Student") and "Attendance" in text:
            marks["load"] = (stamp, cpu)
        elif "load" in marks and "export" not in marks and text.startswith("Reading Cached"):
            marks["export"] = (stamp, cpu)
        elif text.startswith("Export complete"):
            marks["end"] = (stamp, cpu)
    if len(marks) != 3:
        return None
    phases = {"load": marks["export"][0] - marks["load"][0], "export": marks["end"][0] - marks["export"][0]}
    if all(c is not None for _, c in marks.values()):
        phases["load_cpu"] = marks["export"][1] - marks["load"][1]
        phases["export_cpu"] = marks["end"][1] - marks["export"][1]
    return phases


def dataset_times(lines):
    """Seconds between successive progress lines, keyed by the line: where a run spends its time."""
    times = {}
    for (t0, l0, _), (t1, _, _) in zip(lines, lines[1:]):
        if l0.startswith("inc_progress"):
            key = l0.split("\t", 1)[1]
            times[key] = times.get(key, 0.0) + (t1 - t0)
    return times


# ---- the rounds ---------------------------------------------------------------------------------------

PHOTO_JOBS = ("Reading Student Photos...", "Reading Staff Photos...")


def demo_round(tools, school, work, round_no, env):
    """The first export into an empty folder, the nightly export into that folder again (photos exist
    and are skipped), the ODBC baseline over the nightly run's statements, the photo floor over its photo
    statements, and the sqlite3 shell."""
    logs = fresh_dir(work / f"logs-{round_no}")
    program_out = fresh_dir(work / "program")
    first = measure(program_argv(tools, "--demo", program_out), env, logs, "program-first")
    require_success(first, "run --demo (first)", logs, "program-first")
    offset = log_size(program_out)
    nightly = measure(program_argv(tools, "--demo", program_out), env, logs, "program-nightly")
    require_success(nightly, "run --demo (nightly)", logs, "program-nightly")
    log_bytes = log_file(program_out).read_bytes()
    (logs / "program-demo.log").write_bytes(log_bytes)
    statements = write_selects(log_file(program_out), work / "selects.sql", offset)
    with_jobs = list(extract_selects.selects_with_jobs(log_bytes[offset:]))
    photo_statements = [s for job, s in with_jobs if job in PHOTO_JOBS]
    (work / "photos.sql").write_text("".join(s + "\n" for s in photo_statements))

    # The baseline runs in two parts, the photo statements apart: the nightly floor is their sum, the first
    # export's floor the other statements plus the photo floor, which reads the photo rows itself.
    other_statements = [s for job, s in with_jobs if job not in PHOTO_JOBS]
    (work / "others.sql").write_text("".join(s + "\n" for s in other_statements))
    base_out = fresh_dir(work / "baseline")
    parts, per_job, baseline_rows = [], {}, 0
    for part, sql, jobs in (("others", "others.sql", [j for j, _ in with_jobs if j not in PHOTO_JOBS]),
                            ("photos", "photos.sql", [j for j, _ in with_jobs if j in PHOTO_JOBS])):
        name = f"odbc-baseline-{part}"
        measured = measure([str(tools["odbc_baseline"]), "--dsn", DSN, "--user", "bench", "--pwd", "",
                            "--sql", str(work / sql), "--out", str(fresh_dir(base_out / part)),
                            "--timings", str(logs / f"{name}.timings")], env, logs, name)
        require_success(measured, f"odbc_baseline ({part})", logs, name)
        baseline_rows += int(re.search(r"(\d+) rows", measured.lines[-1][1]).group(1))
        for line in (logs / f"{name}.timings").read_text().splitlines():
            index, seconds, _ = line.split("\t")
            job = jobs[int(index) - 1]
            per_job[job] = per_job.get(job, 0.0) + float(seconds)
        parts.append(measured)
    others, photo_reads = parts
    baseline = Measured(others.wall + photo_reads.wall, others.user + photo_reads.user,
                        others.system + photo_reads.system, max(others.max_rss_kib, photo_reads.max_rss_kib), [], 0)
    first_jobs, nightly_jobs = dataset_times(first.lines), dataset_times(nightly.lines)
    datasets = {job: {"first": first_jobs.get(job), "program": nightly_jobs.get(job), "baseline": per_job.get(job)}
                for job in set(nightly_jobs) | set(per_job)}

    photo = measure([str(tools["photo_floor"]), "--dsn", DSN, "--user", "bench", "--pwd", "",
                     "--sql", str(work / "photos.sql"), "--out", str(fresh_dir(work / "photo-floor"))],
                    env, logs, "photo-floor")
    require_success(photo, "photo_floor", logs, "photo-floor")
    photos = re.search(r"(\d+) photos read, (\d+) written", photo.lines[-1][1])
    program_photos = sum(1 for p in (program_out / "Extracted Photos").rglob("*.jpg"))

    shell_out = fresh_dir(work / "shell")
    write_shell_script(statements, tools["extension"], shell_out, work / "shell.sql")
    shell = measure(["sqlite3", "-batch", "-init", str(work / "shell.sql"), str(school / "sample.db"), ".quit"],
                    env, logs, "sqlite3-shell")
    require_success(shell, "sqlite3 shell", logs, "sqlite3-shell")

    floor_wall = others.wall + photo.wall
    floor_cpu = max(others.cpu + photo.cpu, 1e-3)
    return {"program": nightly.as_dict(), "first": first.as_dict(), "odbc_baseline": baseline.as_dict(),
            "odbc_baseline_others": others.as_dict(), "odbc_baseline_photos": photo_reads.as_dict(),
            "photo_floor": photo.as_dict(), "sqlite3_shell": shell.as_dict(),
            "statements": len(statements), "rows": baseline_rows,
            "photos_floor": int(photos.group(2)), "photos_program": program_photos,
            "output_bytes": sum(f.stat().st_size for f in program_out.rglob("*") if f.is_file()),
            "ratio_wall": nightly.wall / baseline.wall, "ratio_cpu": nightly.cpu / max(baseline.cpu, 1e-3),
            "first_ratio_wall": first.wall / floor_wall, "first_ratio_cpu": first.cpu / floor_cpu,
            "shell_ratio_wall": nightly.wall / shell.wall,
            "datasets": datasets}


CACHE_COLUMNS = {"DAILY_ATT": "timeframe", "PERIOD_ATT": "perkey"}


def cache_records(database):
    """Every cached record without its old code (which only the export sets), as a set."""
    records = set()
    with sqlite3.connect(database) as db:
        for table, column in CACHE_COLUMNS.items():
            if db.execute("SELECT 1 FROM sqlite_master WHERE name=?", (table,)).fetchone():
                records |= {(table,) + row for row in db.execute(
                    f"SELECT stdkey, attdate, {column}, reason, excused, absent, tardy, truant, discipline, header, "
                    f"newcode FROM {table}")}
    return records


def attendance_floor(tools, env, logs, label, statements_file, database):
    measured = measure([str(tools["attendance_floor"]), "--dsn", DSN, "--user", "bench", "--pwd", "",
                        "--sql", str(statements_file), "--db", str(database)], env, logs, f"att-floor-{label}")
    require_success(measured, f"attendance_floor ({label})", logs, f"att-floor-{label}")
    found = re.search(r"rows (\d+) seconds ([0-9.]+) cpu_seconds ([0-9.]+)", measured.lines[-1][1])
    return {"rows": int(found.group(1)), "seconds": float(found.group(2)), "cpu_seconds": float(found.group(3)),
            "process": measured.as_dict()}


def att_round(tools, school, work, round_no):
    logs = fresh_dir(work / f"logs-{round_no}")
    ini = private_copy(tools, school, work / "source")
    env = odbc_env(ini)
    out = fresh_dir(work / "program")
    floor_dir = fresh_dir(work / "floor")
    result = {}
    for run, label in ((1, "first"), (2, "second")):
        floor_db = floor_dir / f"{label}.db"
        if run == 2:
            result["codes_changed"] = change_one_percent_of_codes(work / "source" / "sample.db")
            for pdu in out.glob("*.PDU"):
                pdu.rename(logs / f"first-{pdu.name}")
            # The floor of the second update stores into the cache as the first update left it.
            shutil.copyfile(out / "Attendance" / "Attendance.db", floor_db)
        before = cache_rows(out)
        offset = log_size(out)
        measured = measure(program_argv(tools, "--att", out), env, logs, f"program-att-{label}")
        require_success(measured, f"run --att ({label})", logs, f"program-att-{label}")
        (logs / f"program-att-{label}.log").write_bytes(log_file(out).read_bytes()[offset:])
        statements = write_selects(log_file(out), work / f"att-{label}.sql", offset)
        att_statements = [s for s in statements if any(t in s for t in ATTENDANCE_TABLES)]
        (work / f"att-{label}-only.sql").write_text("".join(s + "\n" for s in att_statements))
        floor = attendance_floor(tools, env, logs, label, work / f"att-{label}-only.sql", floor_db)
        # The floor must store what the program stored: a floor that did less would flatter nobody.
        floor["records_differing"] = len(cache_records(floor_db) ^ cache_records(out / "Attendance" / "Attendance.db"))
        phases = attendance_phases(measured.lines)
        rows_read = floor["rows"]
        rows_exported = update_file_rows(out)
        entry = measured.as_dict()
        entry.update({"rows_read": rows_read, "cache_rows_before": before, "cache_rows_after": cache_rows(out),
                      "rows_exported": rows_exported, "phases": phases, "floor": floor})
        if phases:
            entry["load_rows_per_s"] = rows_read / max(phases["load"], 1e-3)
            entry["export_rows_per_s"] = rows_exported / max(phases["export"], 1e-3)
            entry["load_vs_floor"] = phases["load"] / max(floor["seconds"], 1e-3)
            if "load_cpu" in phases:
                entry["load_rows_per_cpu_s"] = rows_read / max(phases["load_cpu"], 1e-2)
                entry["export_rows_per_cpu_s"] = rows_exported / max(phases["export_cpu"], 1e-2)
                entry["load_vs_floor_cpu"] = phases["load_cpu"] / max(floor["cpu_seconds"], 1e-2)
        result[label] = entry

    insert_rows = max(result["first"]["cache_rows_after"], 1)
    baseline = measure([str(tools["cache_baseline"]), "--db", str(work / "baseline.db"), "--rows", str(insert_rows)],
                       os.environ, logs, "cache-baseline")
    require_success(baseline, "cache_insert_baseline", logs, "cache-baseline")
    rate = float(re.search(r"rows_per_second (\d+)", baseline.lines[-1][1]).group(1))
    cpu_rate = float(re.search(r"rows_per_cpu_second (\d+)", baseline.lines[-1][1]).group(1))
    result["cache_baseline"] = baseline.as_dict()
    result["cache_baseline"].update({"rows": insert_rows, "rows_per_s": rate, "rows_per_cpu_s": cpu_rate})
    for label in ("first", "second"):
        entry = result[label]
        if "export_rows_per_s" in entry:
            entry["export_vs_baseline"] = entry["export_rows_per_s"] / rate
        if "export_rows_per_cpu_s" in entry:
            entry["export_vs_baseline_cpu"] = entry["export_rows_per_cpu_s"] / cpu_rate
    return result


# ---- summary ------------------------------------------------------------------------------------------

def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def get(d, path):
    for key in path.split("."):
        if d is None:
            return None
        d = d.get(key)
    return d


def summarize(results):
    summary = {}
    for size, rounds in results["demo"].items():
        s = summary.setdefault(size, {})
        for path in ("program.wall", "program.cpu", "program.max_rss_kib", "first.wall", "first.cpu",
                     "first.max_rss_kib", "odbc_baseline.wall", "odbc_baseline.cpu", "odbc_baseline.max_rss_kib",
                     "odbc_baseline_photos.wall", "odbc_baseline_photos.cpu", "photo_floor.wall", "photo_floor.cpu", "sqlite3_shell.wall", "sqlite3_shell.cpu", "ratio_wall",
                     "ratio_cpu", "first_ratio_wall", "first_ratio_cpu", "shell_ratio_wall", "rows", "statements",
                     "output_bytes", "photos_floor", "photos_program"):
            s["demo." + path] = median([get(r, path) for r in rounds])
    for size, rounds in results["att"].items():
        s = summary.setdefault(size, {})
        for label in ("first", "second"):
            for path in ("wall", "cpu", "max_rss_kib", "rows_read", "rows_exported", "cache_rows_after",
                         "phases.load", "phases.export", "load_rows_per_s", "export_rows_per_s",
                         "phases.load_cpu", "phases.export_cpu", "load_vs_floor", "load_vs_floor_cpu",
                         "floor.seconds", "floor.cpu_seconds", "floor.records_differing", "export_vs_baseline",
                         "export_vs_baseline_cpu"):
                s[f"att.{label}.{path}"] = median([get(r[label], path) for r in rounds])
        s["att.baseline.rows_per_s"] = median([get(r, "cache_baseline.rows_per_s") for r in rounds])
        s["att.baseline.rows_per_cpu_s"] = median([get(r, "cache_baseline.rows_per_cpu_s") for r in rounds])
        s["att.baseline.rows"] = median([get(r, "cache_baseline.rows") for r in rounds])
    return summary


def fmt(value, digits=2):
    if value is None:
        return "-"
    if isinstance(value, float):
        return f"{value:,.{digits}f}"
    return f"{value:,}"


def verdict(value, limit):
    if value is None:
        return "-"
    return "met" if value <= limit else f"missed by {(value / limit - 1) * 100:.1f}%"


def targets(summary, sizes):
    """The issue's targets, each a median ratio within one run."""
    rows = []
    for size in sizes:
        s = summary[size]
        n = f"{int(size):,}"
        if s.get("demo.ratio_wall") is not None:
            rows.append((f"nightly export at {n} <= 1.10 x ODBC baseline (wall)", s["demo.ratio_wall"], 1.10))
            rows.append((f"nightly export at {n} <= 1.10 x ODBC baseline (cpu)", s["demo.ratio_cpu"], 1.10))
            rows.append((f"first export at {n} <= 1.15 x (ODBC baseline without the photo SELECTs + photo floor) (wall)",
                         s["demo.first_ratio_wall"], 1.15))
            rows.append((f"first export at {n} <= 1.15 x (ODBC baseline without the photo SELECTs + photo floor) (cpu)",
                         s["demo.first_ratio_cpu"], 1.15))
        if s.get("att.first.load_vs_floor") is not None:
            for label in ("first", "second"):
                rows.append((f"{label} update's load at {n} <= 1.25 x attendance floor (wall)",
                             s[f"att.{label}.load_vs_floor"], 1.25))
                rows.append((f"{label} update's load at {n} <= 1.25 x attendance floor (cpu)",
                             s[f"att.{label}.load_vs_floor_cpu"], 1.25))
    if len(sizes) >= 2:
        small, large = summary[sizes[-2]], summary[sizes[-1]]
        for key, label in (("demo.first.max_rss_kib", "first export"), ("demo.program.max_rss_kib", "nightly export"),
                           ("att.first.max_rss_kib", "first update")):
            if small.get(key) and large.get(key):
                rows.append((f"peak memory of the {label} at {int(sizes[-1]):,} <= 1.10 x at {int(sizes[-2]):,}",
                             large[key] / small[key], 1.10))
    return rows


def report(results, summary, machine):
    sizes = sorted(summary, key=int)
    out = [f"# Benchmark results ({results['started']})", "", f"Machine: {machine}", "",
           f"Rounds per size: {results['repeat']} (medians; ratios taken inside each round)", ""]
    rows = targets(summary, sizes)
    if rows:
        out += ["## Targets", "", "| target | measured | |", "|---|---|---|"]
        out += [f"| {text} | {fmt(value, 3)} | {verdict(value, limit)} |" for text, value, limit in rows]
        out.append("")
    if results["demo"]:
        out += ["## Full export (run --demo): nightly against the ODBC baseline, first against the baseline's other "
                "SELECTs + photo floor", "",
                "| students | statements | rows | nightly s (cpu) | baseline s (cpu) | of it photo SELECTs s (cpu) | "
                "ratio wall (cpu) | first s (cpu) | photo floor s (cpu) | ratio wall (cpu) | photos program / floor | "
                "sqlite3 s | RSS MiB first / nightly / baseline |",
                "|---|---|---|---|---|---|---|---|---|---|---|---|---|"]
        for size in sizes:
            s = summary[size]
            if s.get("demo.program.wall") is None:
                continue
            out.append(f"| {int(size):,} | {fmt(s['demo.statements'])} | {fmt(s['demo.rows'])} | "
                       f"{fmt(s['demo.program.wall'])} ({fmt(s['demo.program.cpu'])}) | "
                       f"{fmt(s['demo.odbc_baseline.wall'])} ({fmt(s['demo.odbc_baseline.cpu'])}) | "
                       f"{fmt(s['demo.odbc_baseline_photos.wall'])} ({fmt(s['demo.odbc_baseline_photos.cpu'])}) | "
                       f"{fmt(s['demo.ratio_wall'])} ({fmt(s['demo.ratio_cpu'])}) | "
                       f"{fmt(s['demo.first.wall'])} ({fmt(s['demo.first.cpu'])}) | "
                       f"{fmt(s['demo.photo_floor.wall'])} ({fmt(s['demo.photo_floor.cpu'])}) | "
                       f"{fmt(s['demo.first_ratio_wall'])} ({fmt(s['demo.first_ratio_cpu'])}) | "
                       f"{fmt(s['demo.photos_program'])} / {fmt(s['demo.photos_floor'])} | "
                       f"{fmt(s['demo.sqlite3_shell.wall'])} | {fmt(s['demo.first.max_rss_kib'] / 1024, 1)} / "
                       f"{fmt(s['demo.program.max_rss_kib'] / 1024, 1)} / "
                       f"{fmt(s['demo.odbc_baseline.max_rss_kib'] / 1024, 1)} |")
        out.append("")
    if results["att"]:
        out += ["## Attendance update (run --att): the cache load against the attendance floor", "",
                "| students | run | rows read | load s (cpu) | floor s (cpu) | ratio wall (cpu) | floor records differing | "
                "rows exported | export s (cpu) | export vs insert baseline (cpu) | wall s | RSS MiB |",
                "|---|---|---|---|---|---|---|---|---|---|---|---|"]
        for size in sizes:
            s = summary[size]
            if s.get("att.first.wall") is None:
                continue
            for label in ("first", "second"):
                p = f"att.{label}."
                out.append(f"| {int(size):,} | {label} | {fmt(s[p + 'rows_read'])} | {fmt(s[p + 'phases.load'])} "
                           f"({fmt(s[p + 'phases.load_cpu'])}) | {fmt(s[p + 'floor.seconds'])} "
                           f"({fmt(s[p + 'floor.cpu_seconds'])}) | {fmt(s[p + 'load_vs_floor'])} "
                           f"({fmt(s[p + 'load_vs_floor_cpu'])}) | {fmt(s[p + 'floor.records_differing'])} | "
                           f"{fmt(s[p + 'rows_exported'])} | {fmt(s[p + 'phases.export'])} "
                           f"({fmt(s[p + 'phases.export_cpu'])}) | "
                           f"{fmt(s[p + 'export_vs_baseline'])} ({fmt(s[p + 'export_vs_baseline_cpu'])}) | "
                           f"{fmt(s[p + 'wall'])} | {fmt(s[p + 'max_rss_kib'] / 1024, 1)} |")
            out.append(f"| {int(size):,} | insert baseline | {fmt(s['att.baseline.rows'])} rows | | | | | | | "
                       f"{fmt(s['att.baseline.rows_per_s'], 0)} rows/s (cpu: {fmt(s['att.baseline.rows_per_cpu_s'], 0)}) "
                       f"| | |")
        out.append("")
    demo_sizes = [size for size in sizes if results["demo"].get(size)]
    if demo_sizes:
        largest = demo_sizes[-1]
        rounds = results["demo"][largest]
        jobs = {job for r in rounds for job in r["datasets"]}
        rows = []
        for job in jobs:
            program = median([get(r["datasets"].get(job), "program") for r in rounds])
            first = median([get(r["datasets"].get(job), "first") for r in rounds])
            baseline = median([get(r["datasets"].get(job), "baseline") for r in rounds])
            rows.append((program or 0.0, first, baseline, job))
        rows.sort(reverse=True)
        out += [f"## Where the nightly export spends its time at {int(largest):,} students (top datasets)", "",
                "| dataset (progress line) | nightly s | first export s | its SELECTs in the baseline s | "
                "nightly - baseline s |",
                "|---|---|---|---|---|"]
        for program, first, baseline, job in rows[:12]:
            diff = program - baseline if baseline is not None else None
            out.append(f"| {job} | {fmt(program)} | {fmt(first)} | {fmt(baseline)} | {fmt(diff)} |")
        out.append("")
    growth = []
    if len(sizes) >= 2:
        small, large = sizes[-2], sizes[-1]
        for key, label in (("demo.first.max_rss_kib", "run --demo (first)"),
                           ("demo.program.max_rss_kib", "run --demo (nightly)"),
                           ("att.first.max_rss_kib", "run --att (first)")):
            a, b = summary[small].get(key), summary[large].get(key)
            if a and b:
                growth.append(f"- {label}: peak RSS {a / 1024:.1f} MiB at {int(small):,} students, "
                              f"{b / 1024:.1f} MiB at {int(large):,}: x{b / a:.2f}")
    if growth:
        out += ["## Peak memory growth", ""] + growth + [""]
    return "\n".join(out)


def machine_text():
    cores = os.cpu_count()
    mem_kib = 0
    with open("/proc/meminfo") as meminfo:
        for line in meminfo:
            if line.startswith("MemTotal:"):
                mem_kib = int(line.split()[1])
    model = ""
    with open("/proc/cpuinfo") as cpuinfo:
        for line in cpuinfo:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    load = os.getloadavg()[0]
    return f"{cores} cores ({model}), {mem_kib / 1024 / 1024:.1f} GiB memory, load average {load:.1f} at start"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="the Release build directory")
    parser.add_argument("--out", required=True, help="where schools, runs and results go")
    parser.add_argument("--sizes", default="1000,5000,50000")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--only", choices=["demo", "att"], help="measure one half only")
    args = parser.parse_args()

    build, out = Path(args.build).resolve(), Path(args.out).resolve()
    tools = {"program": build / "ardentis-extractor", "odbc_baseline": build / "bench" / "odbc_baseline",
             "cache_baseline": build / "bench" / "cache_insert_baseline",
             "photo_floor": build / "bench" / "photo_floor", "attendance_floor": build / "bench" / "attendance_floor",
             "make_sample": build / "tools" / "sampledb" / "make-sample",
             "extension": build / "tools" / "sampledb" / "determinecycleday.so",
             "write_odbcini": HERE.parent / "tools" / "sampledb" / "write-odbcini"}
    tools["generator_mtime"] = int((build / "tools" / "sampledb" / "sampledb-generate").stat().st_mtime)
    today = time.strftime("%Y-%m-%d")
    sizes = [int(s) for s in args.sizes.split(",") if s]
    results = {"started": time.strftime("%Y-%m-%d %H:%M:%S"), "repeat": args.repeat, "sizes": sizes,
               "demo": {}, "att": {}}
    machine = machine_text()
    for size in sizes:
        print(f"== {size:,} students", flush=True)
        school = make_school(tools, out / "schools", size, today)
        env = odbc_env(school / "odbc.ini")
        for round_no in range(1, args.repeat + 1):
            if args.only != "att":
                r = demo_round(tools, school, out / "runs" / f"s{size}" / "demo", round_no, env)
                results["demo"].setdefault(str(size), []).append(r)
                print(f"   demo round {round_no}: nightly {r['program']['wall']:.2f} s, baseline "
                      f"{r['odbc_baseline']['wall']:.2f} s, ratio {r['ratio_wall']:.2f} (cpu {r['ratio_cpu']:.2f}); "
                      f"first {r['first']['wall']:.2f} s, photo floor {r['photo_floor']['wall']:.2f} s, ratio "
                      f"{r['first_ratio_wall']:.2f} (cpu {r['first_ratio_cpu']:.2f}); RSS "
                      f"{r['first']['max_rss_kib'] / 1024:.1f} MiB", flush=True)
            if args.only != "demo":
                r = att_round(tools, school, out / "runs" / f"s{size}" / "att", round_no)
                results["att"].setdefault(str(size), []).append(r)
                f, s2 = r["first"], r["second"]
                print(f"   att round {round_no}: first {f['wall']:.2f} s ({f['rows_read']:,} rows read, load vs floor "
                      f"{f.get('load_vs_floor', 0):.2f} (cpu {f.get('load_vs_floor_cpu', 0):.2f})), second "
                      f"{s2['wall']:.2f} s (load vs floor {s2.get('load_vs_floor', 0):.2f} (cpu "
                      f"{s2.get('load_vs_floor_cpu', 0):.2f}), {s2['rows_exported']:,} rows exported)", flush=True)
            (out / "results.json").write_text(json.dumps(results, indent=1))
    summary = summarize(results)
    results["summary"] = summary
    results["machine"] = machine
    (out / "results.json").write_text(json.dumps(results, indent=1))
    text = report(results, summary, machine)
    (out / "results.md").write_text(text + "\n")
    print()
    print(text)


if __name__ == "__main__":
    main()
