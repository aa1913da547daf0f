#!/usr/bin/env python3
"""Quillet's benchmarks under Wine.

Each benchmark runs its variants interleaved (A, B, A, B, ...) in one run, so that a change in the
machine's load falls on all of them alike, and reports the medians and their ratios.
Called by bench/run, which builds the programs and brings the Wine harness up and down.
"""
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
BUILD = ROOT / "build" / "win64"
WINEDIR = BUILD / "wine-bench"  # its own Wine, apart from the one the tests bring up and down
WORK = ROOT / "bench" / "out"
WINE = "/usr/lib/wine/wine64"


def wine_env():
    env = dict(os.environ)
    env["WINEPREFIX"] = str(WINEDIR / "prefix")
    env["WINEDEBUG"] = "-all"
    env["WINEDLLOVERRIDES"] = "mscoree,mshtml=;winemenubuilder.exe=d"
    display = WINEDIR / "display"
    if not env.get("DISPLAY") and display.exists():
        env["DISPLAY"] = display.read_text().strip()
    return env


ENV = wine_env()


def winpath(p):
    return "Z:" + str(p).replace("/", "\\")


def timed(cmd):
    start = time.perf_counter()
    # Output to /dev/null: Wine's service processes would keep a pipe open.
    subprocess.run(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   env=ENV, timeout=900, check=False)
    return time.perf_counter() - start


def timed_start(cmd, record):
    """Runs a launcher whose program is the start probe; returns (seconds from the launch to the probe's
    start, seconds the launcher ran)."""
    if record.exists():
        record.unlink()
    start_wall = time.time()
    start = time.perf_counter()
    subprocess.run(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   env=ENV, timeout=900, check=False)
    ran = time.perf_counter() - start
    for _ in range(600):
        if record.exists():
            break
        time.sleep(0.01)
    # The probe writes 100-ns ticks since 1601 from the same real-time clock as time.time().
    ticks = int(record.read_text().strip())
    return ticks / 1e7 - 11644473600 - start_wall, ran


def load():
    return "load average %.2f %.2f %.2f" % os.getloadavg()


def interleave(variants, rounds):
    """variants: {name: (setup or None, command)}; returns {name: [seconds...]}"""
    times = {name: [] for name in variants}
    for _ in range(rounds):
        for name, (setup, cmd) in variants.items():
            if setup:
                setup()
            times[name].append(timed(cmd))
    return times


def clear_folder(folder):
    if folder.exists():
        shutil.rmtree(folder)
    folder.mkdir(parents=True)


def fill_copies(folder, name, count, payload):
    clear_folder(folder)
    for n in range(1, count + 1):
        (folder / f"{name}.~{n}~").write_bytes(payload)


def report(title, times, base, goal=None, lines=None, loads=None):
    med = {k: statistics.median(v) for k, v in times.items()}
    lines.append(f"### {title}\n")
    lines.append(f"runs per variant: {len(next(iter(times.values())))}" + (f"; {loads}" if loads else "") + "\n")
    lines.append("| variant | median s | ratio to " + base + " |")
    lines.append("|---|---|---|")
    for k, m in med.items():
        lines.append(f"| {k} | {m:.4f} | {m / med[base]:.3f} |")
    if goal:
        lines.append(f"\n{goal}\n")
    print("\n".join(lines[-(len(med) + 4):]), flush=True)
    return med


def main():
    which = set(sys.argv[1:]) or {"launch", "start", "durable", "many", "unchanged"}
    if "versions" in which and not os.environ.get("QUILLET_BEFORE"):
        sys.exit("versions: set QUILLET_BEFORE to the quillet.exe to compare with")
    quillet = BUILD / "quillet.exe"
    noop = BUILD / "bench" / "bench_noop.exe"
    floor = BUILD / "bench" / "bench_floor.exe"
    durable = BUILD / "bench" / "bench_durable.exe"
    durable_replace = BUILD / "bench" / "bench_durable_replace.exe"
    probe = BUILD / "bench" / "bench_probe.exe"
    WORK.mkdir(parents=True, exist_ok=True)
    lines = []

    if "launch" in which:
        data = WORK / "launch" / "data.db"
        hist = WORK / "launch" / "hist"
        clear_folder(data.parent)
        data.write_bytes(os.urandom(1024))
        cmdfile = WORK / "launch" / "same.cmd"
        cmdfile.write_text(
            "@echo off\r\n"
            f'if not exist "{winpath(hist)}" mkdir "{winpath(hist)}"\r\n'
            f'copy /y "{winpath(data)}" "{winpath(hist)}\\data.db.copy" >nul\r\n'
            f'start "" "{winpath(noop)}"\r\n')
        hist.mkdir()
        # Eight copies already there: every launch writes one and rotates one out, as in daily use.
        fill_copies(hist, "data.db", 8, os.urandom(1024))
        times = interleave({
            "quillet.exe /OC8 (copy, rotate, start)": (None, [WINE, str(quillet), "/OC8", "/BS" + winpath(data),
                                                        "/BD" + winpath(hist), winpath(noop)]),
            "cmd /c same.cmd (copy, start)": (None, [WINE, "cmd", "/c", winpath(cmdfile)]),
            "bare CopyFileW + ShellExecuteExW": (None, [WINE, str(floor), winpath(data),
                                                     winpath(data.parent / "floor.copy"), winpath(noop)]),
            "do-nothing program": (None, [WINE, str(noop)]),
        }, rounds=31)
        report("Unattended launch, 1 KB data file, numbered mode", times, "cmd /c same.cmd (copy, start)",
               "goal: quillet.exe / cmd <= 0.3", lines)

    if "start" in which:
        folder = WORK / "start"
        clear_folder(folder)
        record = folder / "probe.rec"
        payload = os.urandom(1 << 20)
        for label, size, rounds in (("1 KB", 1024, 21), ("100 MiB", 100 << 20, 11), ("1 GiB", 1 << 30, 7)):
            data = folder / "data.db"
            with open(data, "wb") as f:
                if size < len(payload):
                    f.write(payload[:size])
                else:
                    for _ in range(size // len(payload)):
                        f.write(payload)
            hist = folder / "hist"
            # Two copies already there: every launch writes one and rotates one out after the start.
            clear_folder(hist)
            for n in (1, 2):
                shutil.copyfile(data, hist / f"data.db.~{n}~")
            bare_copy = folder / "bare.copy"

            def bare_setup():
                # The bare program writes a new file, as the launcher does under its temporary name.
                if bare_copy.exists():
                    bare_copy.unlink()
                os.sync()

            def changed_setup():
                # A new last-write time: the data file differs from its newest copy, so a copy is made.
                os.utime(data)
                os.sync()

            variants = {
                "quillet.exe /OC2 (capture, start, then flush, move, rotate)":
                    (changed_setup, [WINE, str(quillet), "/OC2", "/BS" + winpath(data), "/BD" + winpath(hist),
                                     winpath(probe), winpath(record)]),
                "bare CopyFileW + ShellExecuteExW":
                    (bare_setup, [WINE, str(floor), winpath(data), winpath(bare_copy), winpath(probe),
                                  winpath(record)]),
            }
            starts = {name: [] for name in variants}
            runs = {name: [] for name in variants}
            before = load()
            for _ in range(rounds):
                for name, (setup, cmd) in variants.items():
                    setup()
                    to_start, ran = timed_start(cmd, record)
                    starts[name].append(to_start)
                    runs[name].append(ran)
            loads = f"{before} before, {load()} after"
            report(f"From the launch to the program's start, {label} data file", starts,
                   "bare CopyFileW + ShellExecuteExW",
                   "goal for 100 MiB and more: quillet.exe / bare <= 1.05", lines, loads)
            report(f"Whole launcher run (until it exits), {label} data file", runs,
                   "bare CopyFileW + ShellExecuteExW", None, lines, loads)
            names = sorted(p.name for p in hist.iterdir())
            lines.append(f"\nhistory folder afterwards: {', '.join(names)}\n")
        shutil.rmtree(folder)

    if "durable" in which:
        folder = WORK / "durable"
        clear_folder(folder)
        big = folder / "big.bin"
        chunk = os.urandom(1 << 20)
        with open(big, "wb") as f:
            for _ in range(1024):
                f.write(chunk)
        new_copy = folder / "new.copy"
        over_copy = folder / "over.copy"
        shutil.copyfile(big, over_copy)
        fresh = folder / "fresh"
        simple = folder / "simple"
        simple.mkdir()
        shutil.copyfile(big, simple / "big.bin.bak")
        rotating = folder / "rotating"
        rotating.mkdir()
        shutil.copyfile(big, rotating / "big.bin.~1~")

        # Each run starts with nothing dirty in the page cache: otherwise it pays for writing back the
        # gigabyte of the run before it.
        def to_new():
            if new_copy.exists():
                new_copy.unlink()
            clear_folder(fresh)
            os.sync()

        def backup(count, dest):
            return [WINE, str(quillet), f"/O{count}", "/BS" + winpath(big), "/BD" + winpath(dest)]

        def changed():
            # A new last-write time: the data file differs from its copy, which is then written again.
            os.utime(big)
            os.sync()

        replace_copy = folder / "replace.copy"
        shutil.copyfile(big, replace_copy)

        before = load()
        times = interleave({
            "bare CopyFileW + FlushFileBuffers, new file": (to_new, [WINE, str(durable), winpath(big),
                                                                   winpath(new_copy)]),
            "quillet.exe /OC8, first copy (new file)": (to_new, backup("C8", fresh)),
            "bare CopyFileW + FlushFileBuffers, over an existing file": (os.sync, [WINE, str(durable), winpath(big),
                                                                                 winpath(over_copy)]),
            "bare CopyFileW to a new name + FlushFileBuffers + MoveFileExW over an existing file":
                (os.sync, [WINE, str(durable_replace), winpath(big), winpath(replace_copy)]),
            "quillet.exe /OS, over the existing .bak": (changed, backup("S", simple)),
            "quillet.exe /OC1, rotating (writes N+1, deletes N)": (changed, backup("C1", rotating)),
        }, rounds=7)
        report("Whole backup of a 1 GiB file, flushed", times, "bare CopyFileW + FlushFileBuffers, new file",
               "goal: quillet.exe first copy / bare new file <= 1.05; quillet.exe over the .bak / bare over an "
               "existing file <= 1.05", lines, f"{before} before, {load()} after")
        shutil.rmtree(folder)

    if "many" in which:
        folder = WORK / "many"
        clear_folder(folder)
        data = folder / "data.db"
        data.write_bytes(os.urandom(1024))
        h0, h1k, h100k = folder / "h0", folder / "h1k", folder / "h100k"
        payload = os.urandom(1024)
        fill_copies(h1k, "data.db", 1024, payload)
        fill_copies(h100k, "data.db", 100000, payload)

        def launch(hist, count):
            return [WINE, str(quillet), f"/OC{count}", "/BS" + winpath(data), "/BD" + winpath(hist), winpath(noop)]

        times = interleave({
            "no copies": (lambda: clear_folder(h0), launch(h0, 1024)),
            "1,024 copies": (None, launch(h1k, 1024)),
            "100,000 copies": (None, launch(h100k, 100000)),
        }, rounds=21)
        report("Launch with many copies in the history folder", times, "no copies",
               "goal: 1,024 copies / none <= 1.2", lines)
        shutil.rmtree(folder)

    if "unchanged" in which:
        # A 1 GiB data file whose newest copy already holds it (same size, time and bytes: no copy, no
        # rotation) against the same file changed before each launch (a new time and one byte: a whole
        # copy). The time runs from the launch to the program's start.
        folder = WORK / "unchanged"
        clear_folder(folder)
        record = folder / "probe.rec"
        data = folder / "data.db"
        chunk = os.urandom(1 << 20)
        with open(data, "wb") as f:
            for _ in range(1024):
                f.write(chunk)
        same = folder / "same"
        same.mkdir()
        other = folder / "other.db"
        shutil.copyfile(data, other)
        changing = folder / "changing"
        changing.mkdir()
        bare_copy = folder / "bare.copy"
        # The first launch writes the copy that every later unchanged launch finds.
        subprocess.run([WINE, str(quillet), "/OC8", "/BS" + winpath(data), "/BD" + winpath(same)],
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=ENV,
                       timeout=900, check=False)
        counter = [0]

        def change():
            counter[0] += 1
            with open(other, "r+b") as f:
                f.seek(-1, os.SEEK_END)
                f.write(bytes([counter[0] & 0xFF]))
            os.sync()

        def bare_setup():
            if bare_copy.exists():
                bare_copy.unlink()
            os.sync()

        variants = {
            "quillet.exe /OC8, unchanged data file (compare, no copy)":
                (os.sync, [WINE, str(quillet), "/OC8", "/BS" + winpath(data), "/BD" + winpath(same), winpath(probe),
                           winpath(record)]),
            "quillet.exe /OC2, changed data file (capture, start, flush, move, rotate)":
                (change, [WINE, str(quillet), "/OC2", "/BS" + winpath(other), "/BD" + winpath(changing),
                          winpath(probe), winpath(record)]),
            "bare CopyFileW + ShellExecuteExW": (bare_setup, [WINE, str(floor), winpath(data), winpath(bare_copy),
                                                            winpath(probe), winpath(record)]),
        }
        starts = {name: [] for name in variants}
        before = load()
        for _ in range(7):
            for name, (setup, cmd) in variants.items():
                setup()
                starts[name].append(timed_start(cmd, record)[0])
        report("From the launch to the program's start, 1 GiB data file, unchanged or changed", starts,
               "bare CopyFileW + ShellExecuteExW", None, lines, f"{before} before, {load()} after")
        lines.append(f"\ncopies of the unchanged file afterwards: {', '.join(sorted(p.name for p in same.iterdir()))}\n")
    if "cold" in which:
        # From the launch to the program's start with the page cache dropped before every run (when this
        # runs as root), so that the data file and its copy are read from the disk, as a program started
        # once a day finds them. Sizes in MiB from QUILLET_COLD_MIB (default 100), rounds from
        # QUILLET_COLD_ROUNDS (default 3). Each variant has a data file and history folder of its own.
        rounds = int(os.environ.get("QUILLET_COLD_ROUNDS", "3"))
        rotate = BUILD / "bench" / "bench_rotate.exe"
        can_drop = os.access("/proc/sys/vm/drop_caches", os.W_OK)

        def cold():
            os.sync()
            if can_drop:
                pathlib.Path("/proc/sys/vm/drop_caches").write_text("3\n")

        for mib in [int(m) for m in os.environ.get("QUILLET_COLD_MIB", "100").split(",")]:
            folder = WORK / "cold"
            clear_folder(folder)
            record = folder / "probe.rec"
            chunk = os.urandom(1 << 20)

            def make(name):
                path = folder / name
                with open(path, "wb") as f:
                    for _ in range(mib):
                        f.write(chunk)
                (folder / (name + ".hist")).mkdir()
                return path, folder / (name + ".hist")

            same, same_hist = make("same.db")
            compared, compared_hist = make("compared.db")
            changed, changed_hist = make("changed.db")
            rotated, rotated_hist = make("rotated.db")
            for data, hist in ((same, same_hist), (compared, compared_hist)):
                # The copy that every later unchanged launch finds, and its fingerprint.
                subprocess.run([WINE, str(quillet), "/OC8", "/BS" + winpath(data), "/BD" + winpath(hist)],
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               env=ENV, timeout=900, check=False)
            counter = [0]

            def change(path):
                def setup():
                    counter[0] += 1
                    with open(path, "r+b") as f:
                        f.seek(-1, os.SEEK_END)
                        f.write(bytes([counter[0] & 0xFF]))
                    cold()
                return setup

            def unprint():
                # The same times set again: a new change time, so the copy's fingerprint no longer counts
                # and the launch compares the bytes (and keeps a new fingerprint after the start).
                for copy in compared_hist.iterdir():
                    st = copy.stat()
                    os.utime(copy, ns=(st.st_atime_ns, st.st_mtime_ns))
                cold()

            variants = {
                "quillet.exe /OC8, unchanged, fingerprint (reads the data file once)":
                    (cold, [WINE, str(quillet), "/OC8", "/BS" + winpath(same), "/BD" + winpath(same_hist),
                            winpath(probe), winpath(record)]),
                "quillet.exe /OC8, unchanged, no fingerprint (reads data file and copy)":
                    (unprint, [WINE, str(quillet), "/OC8", "/BS" + winpath(compared), "/BD" + winpath(compared_hist),
                               winpath(probe), winpath(record)]),
                "quillet.exe /OC2, changed (copy, start, flush, move, rotate)":
                    (change(changed), [WINE, str(quillet), "/OC2", "/BS" + winpath(changed),
                                       "/BD" + winpath(changed_hist), winpath(probe), winpath(record)]),
                "least rotating launcher (copy, start, delete the oldest)":
                    (cold, [WINE, str(rotate), winpath(rotated), winpath(rotated_hist), "2", winpath(probe),
                            winpath(record)]),
                "quillet.exe /OC2, no data file":
                    (cold, [WINE, str(quillet), "/OC2", "/BS" + winpath(folder / "none.db"),
                            "/BD" + winpath(folder / "none.hist"), winpath(probe), winpath(record)]),
            }
            if os.environ.get("QUILLET_BEFORE"):
                # The changed start of an earlier build (QUILLET_BEFORE) beside this one's, same steps.
                earlier, earlier_hist = make("earlier.db")
                variants["QUILLET_BEFORE /OC2, changed (copy, start, flush, move, rotate)"] = (
                    change(earlier), [WINE, os.environ["QUILLET_BEFORE"], "/OC2", "/BS" + winpath(earlier),
                                      "/BD" + winpath(earlier_hist), winpath(probe), winpath(record)])
            starts = {name: [] for name in variants}
            runs = {name: [] for name in variants}
            before = load()
            for _ in range(rounds):
                for name, (setup, cmd) in variants.items():
                    setup()
                    to_start, ran = timed_start(cmd, record)
                    starts[name].append(to_start)
                    runs[name].append(ran)
            loads = f"{before} before, {load()} after; caches {'dropped' if can_drop else 'NOT dropped (not root)'}"
            base = "least rotating launcher (copy, start, delete the oldest)"
            report(f"Launch to program start, {mib} MiB, cold", starts, base,
                   "goal: unchanged with fingerprint at most the changed start", lines, loads)
            report(f"Whole launcher run, {mib} MiB, cold", runs, base, None, lines, loads)
            lines.append(f"\ncopies of the unchanged file afterwards: "
                         f"{', '.join(sorted(p.name for p in same_hist.iterdir()))}\n")
            shutil.rmtree(folder)

    if "hash" in which:
        # The fingerprint's hash alone: in memory (256 MiB, 8 rounds), then a 100 MiB file read through the
        # page cache as a launch reads its data file.
        hasher = BUILD / "bench" / "bench_hash.exe"
        folder = WORK / "hash"
        clear_folder(folder)
        result = folder / "result.txt"
        data = folder / "data.db"
        chunk = os.urandom(1 << 20)
        with open(data, "wb") as f:
            for _ in range(100):
                f.write(chunk)
        lines.append("### The hash alone (XXH3-128)\n")
        lines.append(f"{load()}\n")
        lines.append("| what | GB/s (10^9 bytes per second), each run |")
        lines.append("|---|---|")
        for label, cmd in (("in memory, 256 MiB x 8", [WINE, str(hasher), "memory", "256", "8", winpath(result)]),
                           ("100 MiB file, warm cache", [WINE, str(hasher), "file", winpath(data), winpath(result)])):
            rates = []
            for _ in range(3):
                if result.exists():
                    result.unlink()
                timed(cmd)
                size, seconds = result.read_text().split()
                rates.append(int(size) / float(seconds) / 1e9)
            lines.append(f"| {label} | {', '.join(f'{r:.2f}' for r in rates)} |")
            print(lines[-1], flush=True)
        shutil.rmtree(folder)

    if "versions" in which:
        # This build beside an earlier one (QUILLET_BEFORE: its quillet.exe), same launch, interleaved:
        # the time from the launch to the program's start. Each has its own history folder with two copies.
        before_exe = pathlib.Path(os.environ["QUILLET_BEFORE"])
        folder = WORK / "versions"
        clear_folder(folder)
        record = folder / "probe.rec"
        payload = os.urandom(1 << 20)
        for label, size, rounds in (("1 KB", 1024, 41), ("100 MiB", 100 << 20, 21)):
            data = folder / "data.db"
            with open(data, "wb") as f:
                if size < len(payload):
                    f.write(payload[:size])
                else:
                    for _ in range(size // len(payload)):
                        f.write(payload)
            variants = {}
            for name, exe in (("before", before_exe), ("after", quillet)):
                hist = folder / f"hist-{name}"
                clear_folder(hist)
                for n in (1, 2):
                    shutil.copyfile(data, hist / f"data.db.~{n}~")
                variants[f"{name}: {exe.parent.name}/{exe.name} /OC2"] = [
                    WINE, str(exe), "/OC2", "/BS" + winpath(data), "/BD" + winpath(hist), winpath(probe),
                    winpath(record)]
            starts = {name: [] for name in variants}
            runs = {name: [] for name in variants}
            before = load()
            for r in range(rounds):
                # A, B, B, A, ...: neither build always runs right after the other's flush and rotation.
                order = list(variants.items())
                for name, cmd in (order if r % 2 == 0 else order[::-1]):
                    os.sync()
                    to_start, ran = timed_start(cmd, record)
                    starts[name].append(to_start)
                    runs[name].append(ran)
            loads = f"{before} before, {load()} after"
            base = next(iter(variants))
            report(f"Launch to program start, {label}, before and after", starts, base,
                   "goal: after / before about 1.0", lines, loads)
            report(f"Whole launcher run, {label}, before and after", runs, base, None, lines, loads)
        shutil.rmtree(folder)

    (WORK / "results.md").write_text("\n".join(lines) + "\n")
    print(f"\nwritten to {WORK / 'results.md'}")


if __name__ == "__main__":
    main()
