"""The disk states a killed launch or a power cut can leave, from a launch's ordered operations.

A kill keeps everything the launch issued: the system's cache survives the process. It falls between two
requests to the wineserver, never inside one.

A power cut after op k keeps:
  * the metadata ops (create, mkdir, rmdir, rename, unlink, size, time) as a prefix in the order they were
    issued, of any length from the last flush on: a flush of any file makes every metadata op before it
    durable, as a journaling file system commits its log;
  * each file's data up to its last flush; the data written after it is lost ('none'), kept for the first
    half of its bytes ('half'), kept ('all'), or has its size but reads as zeros ('zeros': NTFS logs a new
    size while the bytes still wait in the cache). Every combination over the files is a state.
"""
import itertools

from fs_trace import METADATA

DATA_CHOICES = ('none', 'half', 'all', 'zeros')


class Crash:
    """Where and how a launch was stopped: 'kill' or 'power' after `issued` ops, `durable` metadata ops
    kept, and what became of each file's unflushed data ({ino: choice})."""

    def __init__(self, model, issued, durable, data=None):
        self.model, self.issued, self.durable, self.data = model, issued, durable, data or {}

    def __str__(self):
        text = '%s after op %d' % (self.model, self.issued)
        if self.model == 'power':
            text += ', %d metadata ops durable' % self.durable
            if self.data:
                text += ', unflushed data ' + ', '.join('#%d %s' % kv for kv in sorted(self.data.items()))
        return text


class DiskModel:
    def __init__(self, before, ops):
        """before: {'files': {path: (bytes, mtime_ns)}, 'folders': set} as the launch found it."""
        self.before, self.ops = before, ops
        self.inos = {p: i for i, p in enumerate(sorted(before['files']))}
        self.metadata = [op.index for op in ops if op.kind in METADATA]

    def _unflushed(self, k):
        """{ino: [indices of its writes issued before k after its last flush before k]}"""
        last_flush = {}
        for op in self.ops[:k]:
            if op.kind == 'fsync':
                last_flush[op.ino] = op.index
        out = {}
        for op in self.ops[:k]:
            if op.kind == 'write' and op.index > last_flush.get(op.ino, -1):
                out.setdefault(op.ino, []).append(op.index)
        return out

    def _barrier(self, k):
        last_flush = max((op.index for op in self.ops[:k] if op.kind == 'fsync'), default=-1)
        return sum(1 for i in self.metadata if i < last_flush)

    def _kill_point(self, k):
        return k in (0, len(self.ops)) or self.ops[k - 1].unit != self.ops[k].unit

    def crashes(self):
        """Every kill and power cut, in the order of the ops."""
        for k in range(len(self.ops) + 1):
            issued_meta = sum(1 for i in self.metadata if i < k)
            if self._kill_point(k):
                yield Crash('kill', k, issued_meta)
            files = sorted(self._unflushed(k))
            for m in range(self._barrier(k), issued_meta + 1):
                for combo in itertools.product(DATA_CHOICES, repeat=len(files)):
                    yield Crash('power', k, m, dict(zip(files, combo)))

    def state(self, crash):
        """The files and folders a crash leaves: {'files': {path: (bytes, mtime_ns)}, 'folders',
        'inos': {path: ino}}."""
        kept_meta = set(i for i in self.metadata if i < crash.issued)
        kept_meta = set(sorted(kept_meta)[:crash.durable])
        kept_bytes = {}  # write op index -> bytes of it kept; -1: its extent kept, its bytes zero
        for ino, writes in self._unflushed(crash.issued).items():
            choice = crash.data.get(ino, 'all')
            if choice == 'zeros':
                kept_bytes.update((i, -1) for i in writes)
                continue
            budget = {'none': 0, 'half': sum(len(self.ops[i].data) for i in writes) // 2, 'all': None}[choice]
            for i in writes:
                n = len(self.ops[i].data) if budget is None else min(budget, len(self.ops[i].data))
                kept_bytes[i] = n
                if budget is not None:
                    budget -= n
        names = dict(self.inos)
        folders = set(self.before['folders'])
        data = {self.inos[p]: bytearray(b) for p, (b, _) in self.before['files'].items()}
        mtime = {self.inos[p]: t for p, (_, t) in self.before['files'].items()}
        for op in self.ops[:crash.issued]:
            if op.kind in METADATA and op.index not in kept_meta:
                continue
            if op.kind == 'create':
                names[op.path] = op.ino
                data.setdefault(op.ino, bytearray())
                mtime.setdefault(op.ino, op.mtime)
            elif op.kind == 'mkdir':
                folders.add(op.path)
            elif op.kind == 'rmdir':
                folders.discard(op.path)
            elif op.kind == 'rename':
                ino = names.pop(op.path, None)
                if ino is not None and op.dest is not None:
                    names[op.dest] = ino
            elif op.kind == 'unlink':
                names.pop(op.path, None)
            elif op.kind == 'trunc':
                buf = data.setdefault(op.ino, bytearray())
                if op.offset >= 0:
                    del buf[op.offset:]
                    buf.extend(bytes(op.offset - len(buf)))
                elif -op.offset > len(buf):
                    buf.extend(bytes(-op.offset - len(buf)))
                mtime[op.ino] = op.mtime
            elif op.kind == 'time':
                mtime[op.ino] = op.mtime
            elif op.kind == 'write':
                n = kept_bytes.get(op.index, len(op.data))
                if n == 0:
                    continue
                buf = data.setdefault(op.ino, bytearray())
                end = op.offset + len(op.data)
                if len(buf) < (end if n < 0 else op.offset):
                    buf.extend(bytes((end if n < 0 else op.offset) - len(buf)))
                if n > 0:
                    buf[op.offset:op.offset + n] = op.data[:n]
                mtime[op.ino] = op.mtime
        return {'files': {p: (bytes(data.get(i, b'')), mtime.get(i, 0)) for p, i in names.items()},
                'folders': folders, 'inos': names}
