#!/usr/bin/env python3
"""Crash states of an unattended launch, under Wine.

For each scenario: set up a data file with its copies and journal, run one launch under strace with a
fresh wineserver (so that the server's file work is traced too), turn the trace into ordered file-system
operations, build every state a kill or a power cut during that launch can leave (disk_states.py), check
the promises in each (promises.py), and run the real next launch on the states to see that it recovers.
After a crash once the program had started, the program's change of the data file is played and the
program launched again: the state it was started from must still be a copy.

    crash_states.py --exe quillet.exe --target program.exe --root DIR [SCENARIO...]

DIR keeps its Wine prefix between runs (made once, about 700 MB); the report is DIR/report.txt.
Exit status 0: every promise kept; 1: a promise broken or a recording unusable; 2: a usage error or a
missing tool.
"""
import argparse
import hashlib
import os
import random
import shutil
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import disk_states  # noqa: E402
import fs_trace  # noqa: E402
import promises  # noqa: E402

WINE = '/usr/lib/wine/wine64'
WINESERVER = '/usr/lib/wine/wineserver64'
JOURNAL_LIMIT = 1 << 20  # the journal's size limit: a launch past it trims the journal
DATA_SIZE = 150_000  # three writes of at most 64 KiB under Wine
LAUNCH_SECONDS = 120  # the time limit of one launch


def win_path(path):
    return 'Z:' + path.replace('/', '\\')


class Wine:
    """The test's own Wine prefix, with no display: nothing the launches do may wait for a user."""

    def __init__(self, root):
        self.prefix = os.path.join(root, 'prefix')
        self.env = {k: v for k, v in os.environ.items() if k not in ('DISPLAY', 'WAYLAND_DISPLAY')}
        self.env.update(WINEPREFIX=self.prefix, WINEARCH='win64', WINEDEBUG='-all',
                        WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d')
        self.cwd = root

    def make(self):
        ready = os.path.join(self.prefix, '.crash-states-ready')
        if os.path.isfile(ready):
            return
        shutil.rmtree(self.prefix, ignore_errors=True)
        self.run([WINE, 'wineboot', '-i'], 300)
        self.stop()
        if not os.path.isfile(os.path.join(self.prefix, 'system.reg')):
            raise SystemExit('crash_states: wineboot -i made no prefix in %s' % self.prefix)
        open(ready, 'w').close()

    def run(self, argv, seconds=LAUNCH_SECONDS):
        # Wine's service processes inherit the output handles and outlive the program: a file, never a pipe.
        with open(os.path.join(self.cwd, 'work', 'wine.out'), 'ab') as out:
            return subprocess.run(['timeout', '-k', '5', str(seconds)] + argv, env=self.env, cwd=self.cwd,
                                  stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT).returncode

    def start_server(self):
        subprocess.Popen(['setsid', 'timeout', '1800', WINESERVER, '-p'], env=self.env, stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)

    def stop(self):
        """Ends this prefix's server and with it every Wine process of the prefix."""
        subprocess.run(['timeout', '60', WINESERVER, '-k'], env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        subprocess.run(['timeout', '60', WINESERVER, '-w'], env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)

    def user_folder(self):
        users = os.path.join(self.prefix, 'drive_c', 'users')
        names = [n for n in os.listdir(users) if n != 'Public' and not os.path.islink(os.path.join(users, n))]
        return os.path.join(users, names[0])


class Bench:
    """The data file's folder, the program's own folder in the prefix, and the launches on them."""

    def __init__(self, root, wine, exe, target):
        self.root, self.wine, self.exe, self.target = root, wine, exe, target
        self.folder = os.path.join(root, 'data')
        self.data = os.path.join(self.folder, 'books.db')
        self.own = os.path.join(wine.user_folder(), 'AppData', 'Local', 'Quillet')
        self.journal = os.path.join(self.own, 'launches.log')
        self.watched_roots = (self.folder, self.own)
        self.times = {}

    def watched(self, path):
        return path is not None and any(path == r or path.startswith(r + '/') for r in self.watched_roots)

    def mapped(self, path):
        """A path as the trace shows it, as the states name it."""
        if path is None or path.endswith(' (deleted)'):
            return None
        for drive, place in (('c:', os.path.join(self.wine.prefix, 'drive_c')), ('z:', '')):
            link = os.path.join(self.wine.prefix, 'dosdevices', drive)
            if path == link or path.startswith(link + '/'):
                path = place + path[len(link):]
        return os.path.normpath(path)

    def launch_line(self, count):
        return ['/OC%d' % count, '/BS' + win_path(self.data), '/BD', win_path(self.target)]

    def launch(self, count):
        return self.wine.run([WINE, self.exe] + self.launch_line(count))

    def traced_launch(self, count, trace):
        self.wine.stop()  # the launch starts its own server, under the trace
        return self.wine.run(['strace', '--seccomp-bpf', '-f', '-ttt', '-y', '-xx', '-s', str(1 << 24), '-e',
                              'trace=' + fs_trace.TRACED_CALLS, '-o', trace, WINE, self.exe] +
                             self.launch_line(count), 600)

    @staticmethod
    def version(n):
        return random.Random(n).randbytes(DATA_SIZE)

    def write_data(self, n):
        os.makedirs(self.folder, exist_ok=True)
        with open(self.data, 'wb') as f:
            f.write(self.version(n))
        stamp = (1_790_000_000 + 3600 * n) * 10**9  # each version its own whole second
        os.utime(self.data, ns=(stamp, stamp))

    def wipe(self):
        for r in self.watched_roots:
            shutil.rmtree(r, ignore_errors=True)

    def snapshot(self):
        files, folders = {}, set()
        for r in self.watched_roots:
            for d, _, names in os.walk(r):
                folders.add(d)
                for n in names:
                    p = os.path.join(d, n)
                    with open(p, 'rb') as f:
                        files[p] = (f.read(), os.stat(p).st_mtime_ns)
        return {'files': files, 'folders': folders}

    def apply(self, state):
        self.wipe()
        for d in sorted(state['folders'], key=len):
            os.makedirs(d, exist_ok=True)
        for p, (content, mtime) in state['files'].items():
            with open(p, 'wb') as f:
                f.write(content)
            os.utime(p, ns=(mtime, mtime))


# ------------------------------------------------------------------------------------------- scenarios

# Each sets the scene and returns the copies to keep, the data file's versions so far, and whether the
# launch trims the journal.

def rotate(bench):
    """Three copies, the data file changed: a new copy goes in, the lowest goes out."""
    for n in (1, 2, 3):
        bench.write_data(n)
        bench.launch(3)
    bench.write_data(4)
    return 3, [1, 2, 3, 4], False


def trim(bench):
    """The journal just under its limit: this launch's line crosses it and the journal is trimmed."""
    bench.write_data(1)
    bench.launch(3)
    with open(bench.journal, 'rb') as f:
        line = f.read()
    body = bytearray()
    while len(body) + len(line) <= JOURNAL_LIMIT:
        body += line
    with open(bench.journal, 'wb') as f:
        f.write(bytes(body))
    bench.write_data(2)
    return 3, [1, 2], True


SCENARIOS = {'rotate': rotate, 'trim': trim}


# ------------------------------------------------------------------------------------------- exploring

def digest(state):
    h = hashlib.sha256()
    for d in sorted(state['folders']):
        h.update(b'D%s\0' % d.encode())
    for p in sorted(state['files']):
        content, mtime = state['files'][p]
        h.update(b'F%s\0%s%d' % (p.encode(), hashlib.sha256(content).digest(), mtime // 10**9))
    return h.hexdigest()


def same_state(a, b):
    """Bytes equal, times equal to the second (what the copies keep of the data file's time)."""
    return a['files'].keys() == b['files'].keys() and all(
        a['files'][p][0] == b['files'][p][0] and a['files'][p][1] // 10**9 == b['files'][p][1] // 10**9
        for p in a['files'])


def content_kind(content, versions):
    if not content:
        return 'empty'
    if content.count(0) == len(content):
        return 'zeros'
    for n, v in versions.items():
        if content == v:
            return 'v%d' % n
    for n, v in versions.items():
        if v.startswith(content):
            return 'part of v%d' % n
    return 'other'


def kind_of(state, layout, versions):
    """What the next launch can tell apart in a state: the names, and per file what it holds (a whole
    version, part of one, zeros), whether it has the data file's time, and how the journal ends. States
    alike in all of it recover alike; the next launch runs on one of each kind."""
    data_time = state['files'].get(layout.data, (b'', 0))[1] // 10**9
    out = []
    for p in sorted(state['files']):
        content, mtime = state['files'][p]
        if p == layout.journal:
            tail = content[content.rfind(b'\r\n') + 2:]
            what = '%d lines%s' % (content.count(b'\r\n'), ', zeros' if tail and not tail.strip(b'\0') else
                                   ', cut' if tail else '')
        else:
            what = content_kind(content, versions)
        name = os.path.basename(p)
        out.append('%s %s %s' % ('~q' if promises.TEMPORARY.match(name) else name, what, mtime // 10**9 == data_time))
    return '; '.join(out)


def explore(name, bench, work, report):
    t0 = time.time()
    bench.wine.stop()
    bench.wipe()
    bench.wine.start_server()
    count, numbers, trims = SCENARIOS[name](bench)
    versions = {n: bench.version(n) for n in numbers}
    bench.wine.stop()
    before = bench.snapshot()
    trace = os.path.join(work, name + '.trace')
    status = bench.traced_launch(count, trace)
    after = bench.snapshot()
    bench.wine.stop()
    setup_seconds = time.time() - t0

    files = {p: i for i, p in enumerate(sorted(before['files']))}
    recording = fs_trace.Recording(trace, files, before['folders'], bench.mapped, bench.watched,
                                   os.path.basename(bench.target))
    ops = recording.ops
    model = disk_states.DiskModel(before, ops)
    layout = promises.Layout(bench.data, bench.journal, count)
    report.append('scenario %s: %d ops; the program is started after op %s' % (name, len(ops), recording.start))
    for op in ops:
        report.append('  %3d %s' % (op.index + 1, str(op).replace(bench.root + '/', '')))

    unusable = []
    if status != 0:
        unusable.append('the traced launch ended with %d' % status)
    journal = after['files'].get(bench.journal, (b'', 0))[0]
    if not journal.endswith(b'\r\n') or b' | ok | ' not in journal.split(b'\r\n')[-2]:
        unusable.append('the traced launch did not journal ok')
    if trims and not len(journal) < len(before['files'][bench.journal][0]):
        unusable.append('the traced launch did not trim the journal')
    if recording.start is None:
        unusable.append('the program start is not in the trace')
    if not same_state(model.state(disk_states.Crash('kill', len(ops), len(model.metadata))), after):
        unusable.append('replaying every op does not give the real end state')
    if unusable:
        report.extend('RECORDING UNUSABLE: ' + u for u in unusable)
        return {'unusable': unusable, 'findings': {}}

    # Every crash, each distinct state once.
    states, generated = {}, 0
    for crash in model.crashes():
        generated += 1
        state = model.state(crash)
        key = (crash.model == 'power', digest(state))
        if key not in states:
            states[key] = (crash, state)
    findings = {}

    def note(crash, problems):
        for promise, text in problems:
            findings.setdefault(promise, []).append((crash, text))

    def next_launch(crash):
        ended = bench.launch(count)
        if ended != 0:
            note(crash, [('next: launch ends', 'the next launch ended with %d' % ended)])
        return bench.snapshot()

    kinds = {}
    for (power, _), (crash, state) in states.items():
        note(crash, promises.check_crash_state(layout, state, before, after, versions, power))
        kinds.setdefault((power, crash.issued >= recording.start, kind_of(state, layout, versions)),
                         (crash, state))

    bench.wine.start_server()
    launches = 0
    for (power, started, _), (crash, state) in sorted(kinds.items(), key=lambda kv: kv[1][0].issued):
        bench.apply(state)
        note(crash, promises.check_next_launch(layout, state, next_launch(crash), before, versions))
        launches += 1
        # After a power cut a capture whose bytes never reached the disk may be lost (the older copies
        # are whole either way); after a kill, or once its bytes are on disk, it is a copy to keep.
        if started and (not power or promises.capture_on_disk(layout, state, before)):
            bench.apply(state)
            bench.write_data(99)
            changed = {**versions, 99: bench.version(99)}
            note(crash, promises.check_state_kept(layout, next_launch(crash), before, changed))
            launches += 1
    bench.wine.stop()

    kills = sum(1 for power, _ in states if not power)
    report.append('%d crashes, %d distinct states (%d after a kill, %d after a power cut), all checked; the next '
                  'launch on %d kinds of state, %d launches in all; %.0f s to set up and record, %.0f s in all' % (
                      generated, len(states), kills, len(states) - kills, len(kinds), launches, setup_seconds,
                      time.time() - t0))
    for promise, hits in sorted(findings.items()):
        points = sorted({str(c) for c, _ in hits})
        report.append('BROKEN (%s) in %d states, e.g. %s: %s' % (promise, len(points), hits[0][0], hits[0][1]))
        report.append('    crash points: ' + '; '.join(points[:8]))
    return {'unusable': [], 'findings': findings}


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--exe', required=True, help='the quillet.exe to test')
    ap.add_argument('--target', required=True, help='the program the launches start (it should end at once)')
    ap.add_argument('--root', required=True, help='the work folder; keeps its Wine prefix between runs')
    ap.add_argument('scenarios', nargs='*', help='of %s; all when none is named' % ', '.join(SCENARIOS))
    a = ap.parse_args()
    if any(name not in SCENARIOS for name in a.scenarios):
        ap.error('the scenarios are %s' % ', '.join(SCENARIOS))
    missing = [tool for tool in ('strace', WINE, WINESERVER) if shutil.which(tool) is None]
    if missing:
        print('crash_states: missing %s' % ', '.join(missing), file=sys.stderr)
        return 2
    root = os.path.realpath(a.root)
    if any(c.isspace() for c in root):
        print('crash_states: the work folder goes into a launch line: no blanks (%s)' % root, file=sys.stderr)
        return 2
    os.makedirs(root, exist_ok=True)
    work = os.path.join(root, 'work')
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    wine = Wine(root)
    t0 = time.time()
    report = []
    failed = False
    try:
        wine.make()
        bench = Bench(root, wine, win_path(os.path.realpath(a.exe)), os.path.realpath(a.target))
        for name in a.scenarios or SCENARIOS:
            result = explore(name, bench, work, report)
            failed |= bool(result['unusable'] or result['findings'])
    finally:
        wine.stop()
    report.append('%s; %.0f s' % ('promises broken' if failed else 'every promise kept', time.time() - t0))
    with open(os.path.join(root, 'report.txt'), 'w') as f:
        f.write('\n'.join(report) + '\n')
    print('\n'.join(line for line in report if not line.startswith('  ')))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
