#!/usr/bin/env python3
"""bench/follow.py: the cost of a long follow. A writer appends a generated session of REPORTS
reports in UPDATES bursts, one burst per poll, while `linkstat --follow --every 0.2 --json
--html` follows it; the script then prints the follow's peak memory at its first update and at
its end, its CPU time in all and per update, and the CPU of one single run of the final log,
next to the targets (peak within 10 % of the first update's; the follow's CPU at most 3 times
the single run's plus 1 ms per update). A benchmark: it prints numbers, it asserts none.

    bench/follow.py [BUILD_DIR]      BUILD_DIR defaults to build

Environment: REPORTS (default 1000000), UPDATES (default 2000), EVERY (default 0.2).
"""
import os
import resource
import signal
import subprocess
import sys
import tempfile
import time

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
reports = int(os.environ.get("REPORTS", "1000000"))
updates = int(os.environ.get("UPDATES", "2000"))
every = float(os.environ.get("EVERY", "0.2"))


def status_kib(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return -1


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


with tempfile.TemporaryDirectory() as work:
    log = subprocess.run([f"{build}/generate_log", "--reports", str(reports)],
                         check=True, capture_output=True).stdout
    path = os.path.join(work, "LOG")
    step = (len(log) + updates - 1) // updates
    open(path, "wb").write(log[:step])
    out = open(os.path.join(work, "follow.out"), "wb")
    follow = subprocess.Popen([f"{build}/linkstat", "--follow", "--every", str(every), "--json",
                               "--html", "LOG"], cwd=work, stdout=out, stderr=subprocess.DEVNULL)
    while os.path.getsize(os.path.join(work, "follow.out")) == 0:
        time.sleep(0.01)
    first_peak = status_kib(follow.pid, "VmHWM")
    with open(path, "ab") as f:
        for at in range(step, len(log), step):
            f.write(log[at:at + step])
            f.flush()
            time.sleep(every)
    time.sleep(2 * every + 0.5)
    last_peak = status_kib(follow.pid, "VmHWM")
    cpu = cpu_seconds(follow.pid)
    follow.send_signal(signal.SIGTERM)  # SIGINT is ignored in a background job
    follow.wait()
    rows = open(os.path.join(work, "follow.out"), "rb").read().count(b"\n") // 2
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run([f"{build}/linkstat", "--html", "LOG"], cwd=work, check=True,
                   stdout=subprocess.DEVNULL)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    single = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    print(f"reports {reports}, bursts {updates}, updates seen {rows}, every {every} s")
    print(f"peak memory: first update {first_peak} KiB, end {last_peak} KiB "
          f"({100.0 * (last_peak - first_peak) / first_peak:+.1f} %; target within 10 %)")
    print(f"CPU: follow {cpu:.2f} s, {1000.0 * cpu / max(rows, 1):.3f} ms per update; single run "
          f"{single:.2f} s; target at most {3 * single + rows / 1000.0:.2f} s")
