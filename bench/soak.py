#!/usr/bin/env python3
"""Quillet's soak under Wine: many unattended launches in a row, then launches of the same shortcut started
two and four at a time. Every check that fails is printed and makes the exit code 1.
Called by bench/soak, which builds the programs and brings the Wine harness up and down.
"""
import os
import pathlib
import random
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from bench import BUILD, ENV, WINE, WORK, load, winpath  # noqa: E402

QUILLET = BUILD / "quillet.exe"
PROBE = BUILD / "bench" / "bench_probe.exe"
KEEP = 8
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what, flush=True)
    return ok


def state(n, size):
    """The data file's content at launch n: its number, then bytes no other launch has."""
    head = f"state {n}\n".encode()
    return head + random.Random(n).randbytes(size - len(head))


def copies(hist):
    """{number: path} of the numbered copies, and the names of everything else in the folder."""
    numbered, other = {}, []
    for p in hist.iterdir():
        if p.name.startswith("data.db.~") and p.name.endswith("~") and p.name[9:-1].isdigit():
            numbered[int(p.name[9:-1])] = p
        else:
            other.append(p.name)
    return numbered, other


def launch_cmd(data, hist, record):
    return [WINE, str(QUILLET), f"/OC{KEEP}", "/BS" + winpath(data), "/BD" + winpath(hist), winpath(PROBE),
            winpath(record)]


def run(cmd):
    return subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            env=ENV)


def await_records(records):
    deadline = time.time() + 60
    while time.time() < deadline and not all(r.exists() for r in records):
        time.sleep(0.01)
    return all(r.exists() for r in records)


def in_a_row(folder, launches, size, lines):
    data, hist, record = folder / "data.db", folder / "hist", folder / "probe.rec"
    clear(folder)
    hist.mkdir()
    seconds = []
    before = load()
    for n in range(1, launches + 1):
        content = state(n, size)
        data.write_bytes(content)
        if record.exists():
            record.unlink()
        start = time.perf_counter()
        code = run(launch_cmd(data, hist, record)).wait(timeout=120)
        seconds.append(time.perf_counter() - start)
        check(code == 0, f"launch {n}: exit code {code}")
        check(await_records([record]), f"launch {n}: the program did not start")
        numbered, other = copies(hist)
        want = list(range(max(1, n - KEEP + 1), n + 1))
        check(sorted(numbered) == want, f"launch {n}: copies {sorted(numbered)}, wanted {want}")
        check(not other, f"launch {n}: other files in the history folder: {other}")
        check(numbered.get(n) is not None and numbered[n].read_bytes() == content,
              f"launch {n}: the newest copy is not the data file as it was")
        if n % 250 == 0:
            print(f"{n} launches, median {statistics.median(seconds):.3f} s", flush=True)
    numbered, other = copies(hist)
    final = sorted(numbered)
    whole = all(numbered[k].read_bytes() == state(k, size) for k in final)
    check(final == list(range(launches - KEEP + 1, launches + 1)), f"at the end: copies {final}")
    check(whole, "at the end: a copy differs from the data file as it was at its launch")
    check(not other, f"at the end: other files {other}")
    lines += [
        f"### {launches:,} launches in a row, {KEEP} copies kept, {size:,}-byte data file changed before each\n",
        f"{before} before, {load()} after\n",
        "| figure | value |", "|---|---|",
        f"| launches | {launches:,} |",
        f"| median launcher run | {statistics.median(seconds):.3f} s |",
        f"| slowest launcher run | {max(seconds):.3f} s |",
        f"| whole soak | {sum(seconds):.0f} s |",
        f"| copies at the end | {', '.join(str(k) for k in final)} |",
        f"| each byte-identical to the data file at its launch | {'yes' if whole else 'NO'} |",
        f"| temporary or other files left | {len(other)} |",
        "",
    ]


def at_once(folder, together, rounds, size, lines):
    data, hist = folder / "data.db", folder / "hist"
    clear(folder)
    hist.mkdir()
    states = {}
    counts, shared_numbers, launches = [], 0, 0
    before = load()
    for r in range(1, rounds + 1):
        content = state(r, size)
        states[content] = r
        data.write_bytes(content)
        old, _ = copies(hist)
        old_bytes = {k: p.read_bytes() for k, p in old.items()}
        records = [folder / f"probe{r}-{i}.rec" for i in range(together)]
        procs = [run(launch_cmd(data, hist, rec)) for rec in records]
        codes = [p.wait(timeout=120) for p in procs]
        launches += together
        check(all(c == 0 for c in codes), f"{together} at once, round {r}: exit codes {codes}")
        check(await_records(records), f"{together} at once, round {r}: a program did not start")
        for rec in records:
            rec.unlink(missing_ok=True)
        numbered, other = copies(hist)
        got = sorted(numbered)
        check(not other, f"{together} at once, round {r}: other files {other}")
        contents = {k: p.read_bytes() for k, p in numbered.items()}
        mixed = [k for k, b in contents.items() if b not in states]
        check(not mixed, f"{together} at once, round {r}: copies {mixed} hold no state the data file had")
        check(got and contents[got[-1]] == content, f"{together} at once, round {r}: the newest copy is not this round's")
        check(got == list(range(got[0], got[-1] + 1)), f"{together} at once, round {r}: numbers with a gap {got}")
        check(len(got) >= min(KEEP, r), f"{together} at once, round {r}: only {len(got)} copies")
        # Every copy that rotation keeps (one of the KEEP highest) and existed before the round is still
        # there, unchanged.
        lost = [k for k, b in old_bytes.items() if k > got[-1] - KEEP and contents.get(k) != b]
        check(not lost, f"{together} at once, round {r}: copies {lost} lost or changed")
        new_numbers = [k for k in got if k not in old]
        shared_numbers += together - len(new_numbers)
        counts.append(len(got))
    lines += [
        f"### The same shortcut started {together} at a time, {rounds} rounds, {size:,}-byte data file\n",
        f"{before} before, {load()} after\n",
        "| figure | value |", "|---|---|",
        f"| launches | {launches} |",
        f"| launches that made no new copy (another launch of their round had put that state in place) | "
        f"{shared_numbers} |",
        f"| copies in the folder after a round: fewest, most | {min(counts)}, {max(counts)} |",
        "",
    ]


def clear(folder):
    if folder.exists():
        shutil.rmtree(folder)
    folder.mkdir(parents=True)


def main():
    launches = int(sys.argv[1]) if len(sys.argv) > 1 else 2000
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 50
    folder = WORK / "soak"
    lines = []
    in_a_row(folder, launches, 4096, lines)
    print("\n".join(lines), flush=True)
    for together in (2, 4):
        at_once(folder, together, rounds, 8 << 20, lines)
        print("\n".join(lines[-6:]), flush=True)
    lines.append(f"checks failed: {len(failures)}")
    (WORK / "soak.md").write_text("\n".join(lines) + "\n")
    shutil.rmtree(folder)
    print(f"\nchecks failed: {len(failures)}; written to {WORK / 'soak.md'}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
