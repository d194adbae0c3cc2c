#!/usr/bin/env python3
"""The interpreter beside Debian's yabasic: each workload of bench/scripts/ exists twice, as
NAME.bas in our dialect and NAME.yab in yabasic's, computing the same result. Both programs
take turns on each workload (so that load on the machine falls on both), the best processor
time (user + system) of each is compared, and their printed results must agree.

    bench/vs_yabasic.py [--build DIR] [--runs N] [--callgrind]

Prints one row per workload with both times and the ratio zevp / yabasic (below 1: zevp is
faster), then the peak resident memory of the headless player on the demo beside yabasic's
on a one-line script (the demo played by its solution, without the screenshots).
--callgrind adds the instruction counts of one run of each (slow).
Exit status 1 when a pair printed different results.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
# The workloads in table order; start-up is short, so each of its samples is a batch of runs.
WORKLOADS = [
    ("numeric_loop", "numeric for loop, 3e6 iterations", 1),
    ("nested_loops", "nested for loops, 1000 x 1000", 1),
    ("strings", "string building (chr mid len asc str instr), 2e5", 1),
    ("gosub", "gosub/return, 1e6", 1),
    ("goto_if", "a loop of goto and if, 2e6", 1),
    ("five_ifs", "five if/then per iteration, 1e6", 1),
    ("data_read", "data/read with reset, 5e5 reads", 1),
    ("startup", "start-up: a one-line script to its end", 20),
]


def run(argv, cwd, batch=1):
    """Processor seconds per run and the output of the last of batch runs."""
    seconds, out = 0.0, b""
    for _ in range(batch):
        proc = subprocess.Popen(argv, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        out = proc.stdout.read()
        _, _, usage = os.wait4(proc.pid, 0)
        proc.stdout.close()
        seconds += usage.ru_utime + usage.ru_stime
    return seconds / batch, out


def peak_memory(argv, cwd):
    """Peak resident kilobytes of one run, from GNU time: a child of this interpreter would
    count the interpreter's own memory from before the exec."""
    with tempfile.NamedTemporaryFile(dir=cwd, suffix=".time") as log:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", log.name] + argv, cwd=cwd,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        return int(open(log.name).read().split()[-1])


def printed_result(out, ours):
    """The lines a script printed; for the player without its closing message."""
    text = out.decode("utf-8", "replace").replace("\r", "")
    if ours:
        text = text.split("ZEV Player:")[0]
    return [line.strip() for line in text.split("\n") if line.strip()]


def instructions(argv, cwd):
    """Instructions executed by one run, counted by callgrind."""
    with tempfile.NamedTemporaryFile(dir=cwd, suffix=".cg") as log:
        subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + log.name] + argv,
                       cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        with open(log.name, encoding="utf-8", errors="replace") as f:
            m = re.search(r"^summary:\s*(\d+)", f.read(), re.M)
    return int(m.group(1)) if m else 0


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", default=os.path.join(SOURCE, "build"))
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--callgrind", action="store_true")
    args = ap.parse_args()
    if not shutil.which("yabasic"):
        sys.exit("yabasic is not installed (apt-get install yabasic)")
    build = os.path.abspath(args.build)
    zevp, zevc = os.path.join(build, "zevp"), os.path.join(build, "zevc")
    scripts = os.path.join(HERE, "scripts")
    different = False
    with tempfile.TemporaryDirectory() as work:
        for lib in ("font.lib", "star.lib"):
            shutil.copy(os.path.join(build, lib), work)
        header = f"{'workload':52} {'zevp s':>8} {'yabasic s':>9} {'ratio':>6}"
        if args.callgrind:
            header += f" {'zevp Ir':>14} {'yabasic Ir':>14} {'Ir ratio':>8}"
        print(header)
        for name, title, batch in WORKLOADS:
            subprocess.run([zevc, "-o", os.path.join(work, name + ".zev"),
                            os.path.join(scripts, name + ".bas")], check=True,
                           stdout=subprocess.DEVNULL)
            ours = [zevp, "--video=none", name + ".zev"]
            theirs = ["yabasic", os.path.join(scripts, name + ".yab")]
            best_ours = best_theirs = float("inf")
            for _ in range(args.runs):
                t, out_ours = run(ours, work, batch)
                best_ours = min(best_ours, t)
                t, out_theirs = run(theirs, work, batch)
                best_theirs = min(best_theirs, t)
            same = printed_result(out_ours, True) == printed_result(out_theirs, False)
            different |= not same
            row = f"{title:52} {best_ours:8.4f} {best_theirs:9.4f} "
            row += f"{best_ours / max(best_theirs, 1e-6):6.2f}"
            if args.callgrind:
                a, b = instructions(ours, work), instructions(theirs, work)
                row += f" {a:14,} {b:14,} {a / max(b, 1):8.2f}"
            if not same:
                row += f"  DIFFERENT: {printed_result(out_ours, True)} {printed_result(out_theirs, False)}"
            print(row, flush=True)
        demo = os.path.join(build, "demo", "tmp.zev")
        replay = os.path.join(SOURCE, "demo", "solution.replay")
        if os.path.exists(demo):
            # The solution without its screenshots: rendering and PNG writing are not playing.
            with open(replay, encoding="utf-8") as f:
                events = [line for line in f if not line.startswith("shot ")]
            replay = os.path.join(work, "solution.replay")
            with open(replay, "w", encoding="utf-8") as f:
                f.writelines(events)
            peak_ours = min(peak_memory([zevp, "--video=none", "--replay=" + replay, demo], work)
                            for _ in range(3))
            peak_theirs = min(peak_memory(["yabasic", os.path.join(scripts, "startup.yab")], work)
                              for _ in range(3))
            print(f"{'peak memory: player on the demo / yabasic on one line':52} "
                  f"{peak_ours:6} KB {peak_theirs:7} KB {peak_ours / peak_theirs:6.2f}")
    sys.exit(1 if different else 0)


if __name__ == "__main__":
    main()
