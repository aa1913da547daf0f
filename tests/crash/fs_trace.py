"""The file-system changes of one traced launch, as ordered operations.

Reads the output of `strace -f -ttt -y -xx -s <large>` (every string hex-escaped, every file descriptor
annotated with its path) and keeps the calls that change files under the watched folders. Under Wine the
wineserver creates, truncates, renames and deletes files, while the program's own process writes, flushes
and sets times on the descriptors the server hands it: both are in the trace, since the launch starts
its own server under strace.
"""
import re

# The calls to trace: everything that changes a file or a folder, and what tells where a write lands.
TRACED_CALLS = ('openat,creat,write,pwrite64,writev,pwritev,ftruncate,fallocate,fsync,fdatasync,'
                'rename,renameat,renameat2,unlink,unlinkat,mkdir,mkdirat,rmdir,close,lseek,utimensat')

# Operations that change names, sizes or times: they reach the disk in the order they were issued.
METADATA = frozenset(('create', 'mkdir', 'rmdir', 'rename', 'unlink', 'trunc', 'time'))

_LINE = re.compile(r'^(\d+)\s+(\d+\.\d+)\s+(.*)$')
_CALL = re.compile(r'^(\w+)\((.*)\)\s+=\s+(-?\d+|0x[0-9a-f]+)(?:<(.*?)>)?(?:\s.*)?$', re.S)
_RESUMED = re.compile(r'^<\.\.\. (\w+) resumed>(.*)$', re.S)
_HEX = re.compile(r'\\x([0-9a-f]{2})')


def _unhex(text):
    """The bytes of a string body as strace -xx prints it."""
    return bytes(int(h, 16) for h in _HEX.findall(text))


def _path(raw):
    return _unhex(raw).decode('utf-8', 'surrogateescape')


def _split_args(text):
    """The top-level arguments of one call. With -xx no string holds a comma, quote or bracket."""
    args, depth, start = [], 0, 0
    for i, c in enumerate(text):
        if c in '([{':
            depth += 1
        elif c in ')]}':
            depth -= 1
        elif c == ',' and depth == 0:
            args.append(text[start:i].strip())
            start = i + 1
    if text[start:].strip():
        args.append(text[start:].strip())
    return args


def _fd(arg):
    """'14<\\x2f...>' -> (14, '/...'); 'AT_FDCWD<...>' -> ('AT_FDCWD', '...'); path None when not annotated."""
    m = re.match(r'^(-?\w+)(?:<(.*)>)?$', arg, re.S)
    if not m:
        return None, None
    fd = int(m.group(1)) if m.group(1).lstrip('-').isdigit() else m.group(1)
    return fd, (_path(m.group(2)) if m.group(2) is not None else None)


def _string(arg):
    return _unhex(arg[1:arg.rindex('"')]) if arg.startswith('"') else None


def calls(trace_path):
    """(pid, time, name, args, result, result path) of each finished call, in the order of the trace."""
    pending = {}
    with open(trace_path, encoding='ascii', errors='replace') as f:
        for line in f:
            m = _LINE.match(line.rstrip('\n'))
            if not m:
                continue
            pid, t, rest = int(m.group(1)), float(m.group(2)), m.group(3)
            if rest.endswith('<unfinished ...>'):
                pending[pid] = rest[:-len('<unfinished ...>')].rstrip()
                continue
            resumed = _RESUMED.match(rest)
            if resumed:
                if pid not in pending:
                    continue
                rest = pending.pop(pid) + resumed.group(2)
            c = _CALL.match(rest)
            if c:
                yield pid, t, c.group(1), _split_args(c.group(2)), c.group(3), c.group(4)


class Op:
    """One change: kind, the file it changes (`ino`, a number of this recording), and its details."""
    __slots__ = ('index', 'kind', 'path', 'dest', 'ino', 'offset', 'data', 'mtime', 'pid', 'unit', 'server')

    def __init__(self, kind, pid, unit, server, path=None, dest=None, ino=None, offset=None, data=None,
                 mtime=None):
        self.index = 0
        self.kind, self.pid, self.unit, self.server = kind, pid, unit, server
        self.path, self.dest, self.ino, self.offset, self.data, self.mtime = path, dest, ino, offset, data, mtime

    def __str__(self):
        who = 'server' if self.server else 'launch'
        what = {
            'write': lambda: 'write %d bytes at %d to #%d %s' % (len(self.data), self.offset, self.ino, self.path),
            'trunc': lambda: 'size of #%d %s set to %d' % (self.ino, self.path, self.offset),
            'fsync': lambda: 'flush #%d %s' % (self.ino, self.path),
            'time': lambda: 'time of #%d %s set' % (self.ino, self.path),
            'create': lambda: 'create #%d %s' % (self.ino, self.path),
            'rename': lambda: 'rename #%d %s -> %s' % (self.ino, self.path, self.dest),
        }.get(self.kind, lambda: '%s %s' % (self.kind, self.path))()
        return '%s (%s)' % (what, who)


class Recording:
    """The operations of one launch on the watched folders, and where the started program first ran.

    files: {path: ino} of the state before the launch; folders: the folders then. `mapped(path)` turns a
    path as the trace shows it into the path the state uses (Wine reaches C: and Z: through symbolic
    links); `watched(path)` tells the paths whose changes count. The program counts as started at the first
    call of another process than the launch's and the server's that names `target_name`."""

    def __init__(self, trace_path, files, folders, mapped, watched, target_name):
        self.ops = []
        self.start = None  # index of the first op issued once the started program ran
        names = dict(files)
        folders = set(folders)
        next_ino = max(names.values(), default=-1) + 1
        positions = {}  # (pid, fd) -> offset of the next plain write
        servers = set()
        unit = 0  # requests sent to the server so far: a kill falls between two, never inside one
        launch_pid = None
        target_hex = ''.join('\\x%02x' % c for c in target_name.encode())

        def add(kind, pid, **kw):
            server = pid in servers
            self.ops.append(Op(kind, pid, unit if server else ('launch', len(self.ops)), server, **kw))

        def ino_of(path, why):
            if path not in names:
                raise ValueError('%s of %s, which the recording does not know' % (why, path))
            return names[path]

        for pid, t, name, args, result, result_path in calls(trace_path):
            if launch_pid is None:
                launch_pid = pid
            if result.startswith('-'):
                continue
            if name == 'openat':
                dir_fd, dir_path = _fd(args[0])
                if dir_path and '/server-' in dir_path:
                    servers.add(pid)  # the wineserver works in its own folder
            server = pid in servers
            if self.start is None and pid != launch_pid and not server and any(target_hex in a for a in args):
                self.start = len(self.ops)
            if name in ('write', 'writev') and not server:
                fd, p = _fd(args[0])
                if p and p.startswith('pipe:'):
                    unit += 1
                    continue
            if name in ('openat', 'creat'):
                if name == 'openat':
                    path, flags = self._call_path(args[1], args[0], mapped), args[2]
                else:
                    path, flags = self._call_path(args[0], None, mapped), 'O_CREAT|O_TRUNC'
                if not watched(path):
                    continue
                if 'O_CREAT' in flags and path not in names and path not in folders:
                    names[path] = next_ino
                    next_ino += 1
                    add('create', pid, path=path, ino=names[path], mtime=int(t * 1e9))
                elif 'O_TRUNC' in flags and path in names:
                    add('trunc', pid, path=path, ino=names[path], offset=0, mtime=int(t * 1e9))
                positions[(pid, int(result))] = 0
            elif name == 'close':
                positions.pop((pid, _fd(args[0])[0]), None)
            elif name == 'lseek':
                fd, p = _fd(args[0])
                positions[(pid, fd)] = int(result)
            elif name in ('write', 'pwrite64', 'writev', 'pwritev'):
                fd, p = _fd(args[0])
                p = mapped(p)
                if not watched(p):
                    continue
                count = int(result)
                if name in ('write', 'pwrite64'):
                    data = _string(args[1])
                else:
                    data = b''.join(_unhex(s) for s in re.findall(r'iov_base="([^"]*)"', args[1]))
                if len(data) < count:
                    raise ValueError('the trace holds %d of the %d bytes written: strings cut short' % (len(data),
                                                                                                    count))
                if name in ('pwrite64', 'pwritev'):
                    offset = int(args[-1])
                else:
                    offset = positions.get((pid, fd), 0)
                    positions[(pid, fd)] = offset + count
                add('write', pid, path=p, ino=ino_of(p, 'a write'), offset=offset, data=data[:count],
                    mtime=int(t * 1e9))
            elif name in ('ftruncate', 'fallocate'):
                fd, p = _fd(args[0])
                p = mapped(p)
                if not watched(p):
                    continue
                # A size set by fallocate only ever grows the file: kept as a negative size.
                size = int(args[1]) if name == 'ftruncate' else -(int(args[2]) + int(args[3]))
                add('trunc', pid, path=p, ino=ino_of(p, 'a size change'), offset=size, mtime=int(t * 1e9))
            elif name in ('fsync', 'fdatasync'):
                fd, p = _fd(args[0])
                p = mapped(p)
                if watched(p):
                    add('fsync', pid, path=p, ino=ino_of(p, 'a flush'))
            elif name in ('rename', 'renameat', 'renameat2'):
                if name == 'rename':
                    src, dst = self._call_path(args[0], None, mapped), self._call_path(args[1], None, mapped)
                else:
                    src, dst = self._call_path(args[1], args[0], mapped), self._call_path(args[3], args[2], mapped)
                if not (watched(src) or watched(dst)):
                    continue
                if src in folders:
                    raise ValueError('a folder renamed: %s' % src)
                ino = names.pop(src, None)
                if watched(dst) and ino is not None:
                    names[dst] = ino
                add('rename', pid, path=src, dest=dst if watched(dst) else None, ino=ino)
            elif name in ('unlink', 'unlinkat', 'rmdir'):
                if name == 'unlinkat':
                    path, is_folder = self._call_path(args[1], args[0], mapped), 'AT_REMOVEDIR' in args[2]
                else:
                    path, is_folder = self._call_path(args[0], None, mapped), name == 'rmdir'
                if not watched(path):
                    continue
                if is_folder:
                    folders.discard(path)
                    add('rmdir', pid, path=path)
                else:
                    names.pop(path, None)
                    add('unlink', pid, path=path)
            elif name in ('mkdir', 'mkdirat'):
                path = self._call_path(args[0], None, mapped) if name == 'mkdir' else \
                    self._call_path(args[1], args[0], mapped)
                if watched(path):
                    folders.add(path)
                    add('mkdir', pid, path=path)
            elif name == 'utimensat':
                fd, p = _fd(args[0])
                if args[1].startswith('"'):
                    p = self._call_path(args[1], args[0], mapped)
                else:
                    p = mapped(p)
                if not watched(p):
                    continue
                times = re.findall(r'\{tv_sec=(\d+), tv_nsec=(\d+)\}|(UTIME_OMIT|UTIME_NOW)', args[2])
                if len(times) < 2 or times[1][2] == 'UTIME_OMIT':
                    continue
                sec, nsec, special = times[1]
                mtime = int(t * 1e9) if special == 'UTIME_NOW' else int(sec) * 10**9 + int(nsec)
                add('time', pid, path=p, ino=ino_of(p, 'a time change'), mtime=mtime)
        for i, op in enumerate(self.ops):
            op.index = i

    @staticmethod
    def _call_path(arg, dir_arg, mapped):
        raw = _string(arg)
        if raw is None:
            return None
        path = raw.decode('utf-8', 'surrogateescape')
        if not path.startswith('/'):
            folder = _fd(dir_arg)[1] if dir_arg is not None else None
            if folder is None:
                return None
            path = folder + '/' + path
        return mapped(path)
