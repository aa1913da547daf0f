#!/usr/bin/env python3
"""The crash-state test's own parts, without Wine: the trace reader, the persistence model and the checks
must find a fault where one is planted."""
import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import disk_states  # noqa: E402
import fs_trace  # noqa: E402
import promises  # noqa: E402

DATA = '/d/books.db'
HIST = '/d/__history'
JOURNAL = '/q/launches.log'
OLD, NEW = b'old state ' * 10, b'new state ' * 10
LINE = b'2026-12-17 16:20:31 | ok | data Z:\\d\\books.db | copy Z:\\d\\__history\\books.db.~2~ | folder Z:\\p | ' \
       b'started Z:\\p\\nop.exe\r\n'
VERSIONS = {1: OLD, 2: NEW}
LAYOUT = promises.Layout(DATA, JOURNAL, 1)
BEFORE = {'files': {DATA: (NEW, 2), HIST + '/books.db.~1~': (OLD, 1), JOURNAL: (LINE, 1)},
          'folders': {'/d', HIST, '/q'}}


def ops_of(*steps):
    """Ops from (kind, fields) steps, each its own unit, numbered as the trace reader numbers them."""
    inos = {p: i for i, p in enumerate(sorted(BEFORE['files']))}
    out = []
    for i, (kind, kw) in enumerate(steps):
        if kind == 'create':
            inos[kw['path']] = len(inos)
        if 'path' in kw and kind != 'rename' and kw['path'] in inos:
            kw = dict(kw, ino=inos[kw['path']])
        op = fs_trace.Op(kind, 1, i, False, mtime=kw.pop('mtime', 5), **kw)
        op.index = i
        out.append(op)
    return out


TEMP = HIST + '/~qt00000001a-0'
COPY2 = HIST + '/books.db.~2~'
CAPTURE = [('create', {'path': TEMP}), ('write', {'path': TEMP, 'offset': 0, 'data': NEW[:60]}),
           ('write', {'path': TEMP, 'offset': 60, 'data': NEW[60:]})]
FLUSH = [('fsync', {'path': TEMP})]
PLACE = [('rename', {'path': TEMP, 'dest': COPY2})]
ROTATE = [('unlink', {'path': HIST + '/books.db.~1~'})]
APPEND = [('write', {'path': JOURNAL, 'offset': len(LINE), 'data': LINE})]
AFTER = {'files': {DATA: (NEW, 2), COPY2: (NEW, 5), JOURNAL: (LINE + LINE, 5)}, 'folders': BEFORE['folders']}


def broken(steps):
    """The promises broken in any state of a launch made of these steps."""
    model = disk_states.DiskModel(BEFORE, ops_of(*steps))
    out = set()
    for crash in model.crashes():
        out |= {p for p, _ in promises.check_crash_state(LAYOUT, model.state(crash), BEFORE, AFTER, VERSIONS,
                                                         crash.model == 'power')}
    return out


class ModelAndChecks(unittest.TestCase):
    def test_a_sound_launch_breaks_nothing(self):
        self.assertEqual(broken(CAPTURE + FLUSH + PLACE + ROTATE + APPEND), set())

    def test_planted_faults_are_found(self):
        for name, steps, promise in [
            ('no flush before the move into place', CAPTURE + PLACE + ROTATE + APPEND, 'no torn copy'),
            ('the lowest copy deleted before the new one is placed', CAPTURE + FLUSH + ROTATE + PLACE + APPEND,
             'old copies kept'),
            ('the data file written', CAPTURE + FLUSH + [('write', {'path': DATA, 'offset': 0, 'data': b'x'})] +
             PLACE + ROTATE + APPEND, 'data untouched'),
            ('a journal line in two writes', CAPTURE + FLUSH + PLACE + ROTATE +
             [('write', {'path': JOURNAL, 'offset': len(LINE), 'data': LINE[:30]}),
              ('fsync', {'path': JOURNAL}),
              ('write', {'path': JOURNAL, 'offset': len(LINE) + 30, 'data': LINE[30:]})], 'journal whole'),
        ]:
            with self.subTest(name):
                self.assertIn(promise, broken(steps))

    def test_a_kill_keeps_what_was_issued_and_a_power_cut_may_lose_it(self):
        model = disk_states.DiskModel(BEFORE, ops_of(*CAPTURE + PLACE))
        kills = [model.state(c) for c in model.crashes() if c.model == 'kill']
        self.assertEqual(kills[-1]['files'][COPY2][0], NEW)
        after_all = [model.state(c) for c in model.crashes() if c.model == 'power' and c.issued == 4 and
                     c.durable == 2]
        self.assertEqual(sorted(s['files'][COPY2][0] for s in after_all),
                         sorted([b'', NEW[:50], NEW, bytes(len(NEW))]))

    def test_metadata_reaches_the_disk_in_order(self):
        # The rotation's delete never outlives a lost move into place before it.
        model = disk_states.DiskModel(BEFORE, ops_of(*CAPTURE + FLUSH + PLACE + ROTATE))
        for crash in model.crashes():
            files = model.state(crash)['files']
            self.assertTrue(HIST + '/books.db.~1~' in files or COPY2 in files, crash)


class Journal(unittest.TestCase):
    def test_lines_after_a_crash(self):
        for name, journal, power, whole in [
            ('whole lines', LINE + LINE, False, True),
            ('cut by a kill', LINE + LINE[:40], False, False),
            ('cut by a power cut', LINE + LINE[:40], True, True),
            ('zeros from a power cut', LINE + bytes(40), True, True),
            ('a line before the last cut', LINE[:40] + b'\r\n' + LINE, True, False),
            ('zeros inside a line', LINE[:10] + bytes(5) + LINE[15:], False, False),
        ]:
            with self.subTest(name):
                self.assertEqual(promises.journal_problems(journal, power) == [], whole)

    def test_lines_after_the_next_launch(self):
        cut, zeros = LINE[:40], bytes(9)
        for name, earlier, journal, whole in [
            ('the new line after whole lines', LINE, LINE + LINE, True),
            ('the cut line kept as a line of its own', LINE + cut, LINE + cut + b'\r\n' + LINE, True),
            ('zeros kept as a line of their own', LINE + zeros, LINE + zeros + b'\r\n' + LINE, True),
            ('the new line glued to the cut one', LINE + cut, LINE + cut + LINE, False),
            ('the new line glued to zeros', LINE + zeros, LINE + zeros + LINE, False),
            ('a cut line where none was', LINE, LINE + cut + b'\r\n' + LINE, False),
            ('an older line not whole besides the cut one', LINE + cut, LINE[:20] + b'\r\n' + cut + b'\r\n' + LINE,
             False),
            ('no new line', LINE + LINE, LINE + LINE, False),
            ('only a line break after the cut line', LINE + cut, LINE + cut + b'\r\n', False),
        ]:
            with self.subTest(name):
                self.assertEqual(promises.journal_after_problems(journal, earlier) == [], whole)


def hexed(text):
    return ''.join('\\x%02x' % c for c in text.encode())


class TraceReader(unittest.TestCase):
    def test_calls_become_ordered_ops(self):
        # The launch (pid 10) asks the server (pid 11) over a pipe; the server creates and renames, the
        # launch writes; pid 12, the started program, names its own file.
        q = lambda p: '"%s"' % hexed(p)  # noqa: E731
        fd = lambda n, p: '%d<%s>' % (n, hexed(p))  # noqa: E731
        lines = [
            '11 1.0 openat(AT_FDCWD<%s>, %s, O_RDONLY) = 3<%s>' % (hexed('/tmp/.wine-0/server-1'), q('lock'),
                                                                   hexed('/tmp/lock')),
            '10 1.1 writev(%s, [{iov_base="\\x01", iov_len=1}], 1) = 1' % fd(5, 'pipe:[7]'),
            '11 1.2 openat(AT_FDCWD<%s>, %s, O_RDWR|O_CREAT, 0666) = 4<%s>' % (
                hexed('/tmp/.wine-0/server-1'), q(TEMP), hexed(TEMP)),
            '10 1.3 pwrite64(%s, "%s", 5, 0) = 5' % (fd(9, TEMP), hexed('hello')),
            '10 1.4 fsync(%s) = 0' % fd(9, TEMP),
            '12 1.5 close(%s) = 0' % fd(3, '/p/nop.exe'),
            '10 1.6 writev(%s, [{iov_base="\\x02", iov_len=1}], 1) = 1' % fd(5, 'pipe:[7]'),
            '11 1.7 rename(%s, %s <unfinished ...>' % (q(TEMP), q(COPY2)),
            '11 1.8 <... rename resumed>) = 0',
            '11 1.9 unlink(%s) = -1 ENOENT (No such file or directory)' % q(HIST + '/gone'),
        ]
        with tempfile.NamedTemporaryFile('w', suffix='.trace', delete=False) as f:
            f.write('\n'.join(lines) + '\n')
        try:
            rec = fs_trace.Recording(f.name, {DATA: 0}, {'/d', HIST}, os.path.normpath,
                                     lambda p: p is not None and p.startswith('/d/'), 'nop.exe')
        finally:
            os.unlink(f.name)
        self.assertEqual([str(op) for op in rec.ops], [
            'create #1 %s (server)' % TEMP, 'write 5 bytes at 0 to #1 %s (launch)' % TEMP,
            'flush #1 %s (launch)' % TEMP, 'rename #1 %s -> %s (server)' % (TEMP, COPY2)])
        self.assertEqual(rec.ops[1].data, b'hello')
        self.assertEqual(rec.start, 3)
        # The server's create and rename answer different requests: a kill may fall between them.
        self.assertNotEqual(rec.ops[0].unit, rec.ops[3].unit)


if __name__ == '__main__':
    unittest.main()
