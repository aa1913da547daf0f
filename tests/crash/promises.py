"""What must hold in every state a crashed launch leaves, and after the next launch on it.

A state is {'files': {path: (bytes, mtime_ns)}, 'folders': set}. The layout names the data file, the
history folder and the journal; `versions` maps a version number to the bytes the data file had then.
Each check returns a list of (promise, text); an empty list is a kept promise.
"""
import os
import re

TEMPORARY = re.compile(r'^~q')  # every temporary name of the program's
JOURNAL_LINE = re.compile(rb'^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \| [^|]+ \| data [^|]* \| (copy |no copy: )[^|]* \| '
                          rb'folder [^|]* \| (started|not started) [^\r\n]*$')


class Layout:
    def __init__(self, data, journal, count):
        self.data, self.journal, self.count = data, journal, count
        self.history = os.path.join(os.path.dirname(data), '__history')
        self.copy_name = re.compile(r'^' + re.escape(os.path.basename(data)) + r'\.~([1-9][0-9]*)~$')

    def copies(self, files):
        """{number: path} of the numbered copies among the files."""
        out = {}
        for p in files:
            m = self.copy_name.match(os.path.basename(p)) if os.path.dirname(p) == self.history else None
            if m:
                out[int(m.group(1))] = p
        return out

    def temporaries(self, files):
        return sorted(p for p in files if TEMPORARY.match(os.path.basename(p)))

    def short(self, path):
        return os.path.relpath(path, os.path.dirname(self.data)) if path.startswith(
            os.path.dirname(self.data)) else os.path.basename(path)


def describe(content, versions):
    if content is None:
        return 'absent'
    if not content:
        return 'empty'
    for n, v in versions.items():
        if content == v:
            return 'v%d' % n
    if content.count(0) == len(content):
        return '%d zero bytes' % len(content)
    for n, v in versions.items():
        if v.startswith(content):
            return 'first %d of %d bytes of v%d' % (len(content), len(v), n)
    return '%d bytes of no known version' % len(content)


def _lines(journal):
    """The journal's lines and what follows its last line break."""
    parts = journal.split(b'\r\n')
    return parts[:-1], parts[-1]


def journal_problems(journal, cut_allowed):
    """Whole lines in the journal's format. cut_allowed: after a power cut the line being appended may be
    cut short or read as zeros; everything before it stays whole."""
    if journal is None:
        return []
    lines, tail = _lines(journal)
    out = []
    bad = [line for line in lines if b'\0' in line or not JOURNAL_LINE.match(line)]
    if bad:
        out.append('journal line not whole: %r' % bad[0][:100])
    if tail and not cut_allowed:
        out.append('journal ends inside a line: %r' % tail[-60:])
    return out


def journal_after_problems(journal, earlier):
    """After the next launch: whole lines, one more of them. earlier: the journal as the crash left it; the
    cut line a power cut may have left there can stay as a line of its own, never joined to the next."""
    if journal is None:
        return ['no journal after the next launch']
    fragment = _lines(earlier or b'')[1]
    lines, tail = _lines(journal)
    out = []
    if tail:
        out.append('journal ends inside a line: %r' % tail[-60:])
    bad = [i for i, line in enumerate(lines) if b'\0' in line or not JOURNAL_LINE.match(line)]
    if any(lines[i] != fragment or not fragment for i in bad) or (bad and bad[-1] == len(lines) - 1):
        out.append('journal line not whole: %r' % lines[bad[-1]][:100])
    if journal == earlier:
        out.append('the next launch wrote no journal line')
    return out


def check_crash_state(layout, state, before, after, versions, power):
    """The promises on a state a crash left: before/after are the states of the whole launch."""
    files = {p: b for p, (b, _) in state['files'].items()}
    was = {p: b for p, (b, _) in before['files'].items()}
    out = []
    if state['files'].get(layout.data) != before['files'].get(layout.data):
        out.append(('data untouched', 'the data file now holds %s' % describe(files.get(layout.data), versions)))
    known = set(versions.values())
    now, old, end = layout.copies(files), layout.copies(was), layout.copies(after['files'])
    for n, p in sorted(now.items()):
        if files[p] not in known:
            out.append(('no torn copy', '%s holds %s' % (layout.short(p), describe(files[p], versions))))
    new = [end[n] for n in end if n not in old]
    new_in_place = bool(new) and all(files.get(p) == after['files'][p][0] for p in new)
    for n, p in sorted(old.items()):
        if n in end and files.get(p) != was[p]:
            out.append(('old copies kept', '%s now %s' % (layout.short(p), describe(files.get(p), versions))))
        if n not in end and p not in files and not new_in_place:
            out.append(('old copies kept', '%s gone before the new copy was in place (%s)' % (
                layout.short(p), ', '.join('%s %s' % (layout.short(q), describe(files.get(q), versions))
                                           for q in new) or 'no new copy')))
    history = [p for p in files if os.path.dirname(p) == layout.history]
    for p in history:
        if p not in now.values() and not TEMPORARY.match(os.path.basename(p)):
            out.append(('no stray file', '%s in the history folder' % layout.short(p)))
    for text in journal_problems(files.get(layout.journal), power):
        out.append(('journal whole', text))
    if layout.journal in was and layout.journal not in files:
        out.append(('journal whole', 'the journal is gone'))
    return out


def check_next_launch(layout, state, result, before, versions):
    """The next launch, on the same data file, recovered from the crash state and left `result`."""
    files = {p: b for p, (b, _) in state['files'].items()}
    got = {p: b for p, (b, _) in result['files'].items()}
    data = before['files'][layout.data][0]
    out = []
    if got.get(layout.data) != data:
        out.append(('next: data untouched', 'the data file now holds %s' % describe(got.get(layout.data), versions)))
    had, has = layout.copies(files), layout.copies(got)
    if not has or got[has[max(has)]] != data:
        out.append(('next: newest copy is the data file', 'the newest copy holds %s' % (
            describe(got[has[max(has)]], versions) if has else 'nothing: no copy')))
    new = sorted(n for n in has if n not in had)
    left_capture = any(os.path.dirname(p) == layout.history for p in layout.temporaries(files))
    if len(new) > (2 if left_capture else 1):
        out.append(('next: one copy a launch', '%d new copies' % len(new)))
    # The count holds: as many of the lowest old copies go as the new ones put it over, no more.
    lower = sorted(n for n in had if not new or n < new[0])
    may_go = set(lower[:max(0, len(had) + len(new) - layout.count)])
    for n, p in sorted(had.items()):
        if n in has and got[p] != files[p]:
            out.append(('next: old copies kept', '%s changed' % layout.short(p)))
        elif n not in has and n not in may_go:
            out.append(('next: old copies kept', '%s (%s) removed, not the lowest' % (
                layout.short(p), describe(files[p], versions))))
    for p in layout.temporaries(got):
        out.append(('next: no leftover', '%s still there' % layout.short(p)))
    for text in journal_after_problems(got.get(layout.journal), files.get(layout.journal)):
        out.append(('next: journal whole', text))
    return out


def capture_on_disk(layout, state, before):
    """Whether the launch's capture of the data file reached the disk whole: as a temporary file or in
    place as a copy."""
    data = before['files'][layout.data][0]
    return any(b == data for p, (b, _) in state['files'].items()
               if p != layout.data and (TEMPORARY.match(os.path.basename(p)) or p in layout.copies(
                   state['files']).values()))


def check_state_kept(layout, result, before, versions):
    """After a crash once the program had started, the program changed the data file and it was launched
    again (`result`): some copy must hold the data file as the crashed launch found it."""
    data = before['files'][layout.data][0]
    copies = layout.copies(result['files'])
    if any(result['files'][p][0] == data for p in copies.values()):
        return []
    return [('started state kept', 'no copy holds the state the program was started from; copies: ' + ', '.join(
        '%s %s' % (layout.short(p), describe(result['files'][p][0], versions)) for _, p in sorted(copies.items())))]
