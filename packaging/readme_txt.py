#!/usr/bin/env python3
"""readme_txt.py README.md README.txt: the README for Notepad, made from the Markdown's user sections.

Everything up to the developers' section and the sections after it (the licence) are kept; tables
become one short paragraph a row, pictures and links to them go, links keep their text, code blocks
are indented by four spaces (a code line too long for that wrapped at its blanks, its further lines
indented by eight), and the rest is wrapped at 100 characters, a word longer than that (a path, a
command) on a line of its own. The text is written as UTF-8 with a byte-order
mark (so that every Notepad reads it as such) and CR LF line ends.
"""
import re
import sys
import textwrap

WIDTH = 100
DEVELOPER_HEADING = re.compile(r'^## For developers')
NBSP = '\u00a0'


def user_lines(lines):
    """The lines of the user sections: the developers' level-2 section and its subsections go."""
    kept, skipping = [], False
    for line in lines:
        if line.startswith('## '):
            skipping = bool(DEVELOPER_HEADING.match(line))
        if not skipping:
            kept.append(line)
    return kept


def inline(text):
    """Plain text of a Markdown line: code spans bare (their blanks kept from wrapping), links by their
    text, links to pictures and emphasis gone."""
    spans = []

    def keep(match):
        span = match.group(1)
        # A span of blanks and marks alone (" | ", ", ") would vanish into the sentence: it is quoted.
        if span.strip() != span or not any(c.isalnum() for c in span):
            span = '"' + span + '"'
        spans.append(span.replace(' ', NBSP))
        return '\0%d\0' % (len(spans) - 1)

    text = re.sub(r'`([^`]*)`', keep, text)
    # A link to a picture, with the parentheses around it: "(\[picture](docs/x.png))".
    text = re.sub(r'\s*\(\[[^\]]*\]\([^)]*\.png\)\)', '', text)
    text = re.sub(r'!?\[[^\]]*\]\([^)]*\.png\)', '', text)
    text = re.sub(r'\[([^\]]*)\]\([^)]*\)', r'\1', text)
    text = re.sub(r'\*\*([^*]+)\*\*', r'\1', text)
    text = re.sub(r'(?<![\w*])\*([^*\s][^*]*?)\*(?![\w*])', r'\1', text)
    return re.sub(r'\0(\d+)\0', lambda m: spans[int(m.group(1))], text)


def cells(row):
    return [c.strip() for c in row.strip().strip('|').split('|')]


def table_rows(rows):
    """Each row of a table as one sentence-like paragraph: the first cell, the middle cells named by
    their column, then the last cell."""
    header = cells(rows[0])
    out = []
    for row in rows[2:]:
        values = cells(row)
        text = values[0]
        for name, value in zip(header[1:-1], values[1:-1]):
            text += ', %s %s' % (name.lower(), value)
        text += ': ' + values[-1]
        out.append(inline('- ' + text))
    return out


def wrapped(text, indent, hanging):
    lines = textwrap.wrap(text, width=WIDTH, initial_indent=indent, subsequent_indent=hanging,
                          break_long_words=False, break_on_hyphens=False)
    return [line.replace(NBSP, ' ') for line in lines]


def heading(level, text):
    text = inline(text).replace(NBSP, ' ')
    if level == 1:
        return [text, '=' * len(text)]
    if level == 2:
        return [text, '-' * len(text)]
    return [text, '~' * len(text)]


LIST_ITEM = re.compile(r'^(\s*)(\d+\.|-)\s+')


def convert(markdown):
    lines = user_lines(markdown.replace('\r\n', '\n').split('\n'))
    blocks, i = [], 0
    while i < len(lines):
        line = lines[i]
        if not line.strip():
            i += 1
            continue
        if line.startswith('```'):
            j = i + 1
            code = []
            while j < len(lines) and not lines[j].startswith('```'):
                if not lines[j].strip():
                    code.append('')
                elif len(lines[j]) + 4 <= WIDTH:
                    code.append('    ' + lines[j])
                else:
                    code.extend(textwrap.wrap(lines[j], width=WIDTH, initial_indent='    ',
                                              subsequent_indent='        ', break_long_words=False,
                                              break_on_hyphens=False))
                j += 1
            blocks.append(code)
            i = j + 1
            continue
        m = re.match(r'^(#{1,6})\s+(.*)$', line)
        if m:
            blocks.append(heading(len(m.group(1)), m.group(2)))
            i += 1
            continue
        if line.lstrip().startswith('|'):
            j = i
            while j < len(lines) and lines[j].lstrip().startswith('|'):
                j += 1
            blocks.append([out for row in table_rows(lines[i:j]) for out in wrapped(row, '', '  ')])
            i = j
            continue
        # A paragraph: its lines up to an empty one; a list item starts a new paragraph.
        j = i + 1
        while (j < len(lines) and lines[j].strip() and not LIST_ITEM.match(lines[j])
               and not lines[j].startswith('```') and not lines[j].lstrip().startswith('|')):
            j += 1
        para = ' '.join(l.strip() for l in lines[i:j])
        i = j
        # A paragraph for the repository's own tools, and one that held only pictures, has no place here.
        if 'scripts/' in para:
            continue
        text = inline(para).strip()
        if not text:
            continue
        lead = len(line) - len(line.lstrip())
        item = LIST_ITEM.match(line)
        if item:
            marker = item.group(2) + ' '
            body = inline(para[len(item.group(0)) - lead:] if lead == 0 else para[len(item.group(0).lstrip()):])
            blocks.append(wrapped(body.strip(), ' ' * lead + marker, ' ' * (lead + len(marker))))
        else:
            blocks.append(wrapped(text, ' ' * lead, ' ' * lead))
    out = []
    for block in blocks:
        if out:
            out.append('')
        out.extend(line.rstrip() for line in block)
    return '\r\n'.join(out) + '\r\n'


def main():
    source, target = sys.argv[1], sys.argv[2]
    with open(source, encoding='utf-8') as f:
        text = convert(f.read())
    with open(target, 'w', encoding='utf-8-sig', newline='') as f:
        f.write(text)


if __name__ == '__main__':
    main()
