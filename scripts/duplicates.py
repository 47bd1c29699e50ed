#!/usr/bin/env python3
"""Finds code written twice: places of six or more lines alike in the program's sources,
the same or of the same shape (names and literals aside). Prints each pair of places and
their count; tests and benchmarks are not looked at.

    scripts/duplicates.py [--lines N] [--verbose] [folders...]   (default: src tools service)
"""
import argparse
import os
import re
import sys
from collections import defaultdict

TOKEN = re.compile(r'"(?:\\.|[^"\\])*"|\'(?:\\.|[^\'\\])*\'|[A-Za-z_]\w*|\d[\w.]*|::|->|[^\s\w]')
KEYWORDS = set("""alignas alignof auto bool break case catch char char16_t char32_t class const constexpr
const_cast continue decltype default delete do double dynamic_cast else enum explicit extern false
final float for friend goto if inline int long mutable namespace new noexcept nullptr operator override
private protected public return short signed sizeof static static_assert static_cast struct switch
template this throw true try typedef typename union unsigned using virtual void volatile while
int32_t int64_t uint8_t uint32_t uint64_t size_t std string u16string vector""".split())
# Lines that say nothing of their own: includes, lone braces, access labels, namespace lines.
MIN_TOKENS = 50
# Lines of data, not code: a named text or number, an entry of a table of names and members.
DATA = re.compile(r'^((inline )?(static )?(constexpr |const )+[\w :<>*&]*I( \[ \])? = (I \( )?[SN]( \))? ;'
                  r'|\{ [SN]( , (& I :: I|[SNI]))* \} ,?)$')
BOILERPLATE = re.compile(r'^(#|[{}();,]*$|(public|private|protected|signals|slots)\s*:|namespace\b|}\s*//)')


def strip_comments(text):
    text = re.sub(r'/\*.*?\*/', lambda m: '\n' * m.group(0).count('\n'), text, flags=re.S)
    return re.sub(r'//[^\n]*', '', text)


def shape(line):
    out = []
    for tok in TOKEN.findall(line):
        if tok[0] in '"\'':
            out.append('S')
        elif tok[0].isdigit():
            out.append('N')
        elif tok[0].isalpha() or tok[0] == '_':
            out.append(tok if tok in KEYWORDS else 'I')
        else:
            out.append(tok)
    return ' '.join(out)


def read_lines(path):
    with open(path, encoding='utf-8', errors='replace') as f:
        text = strip_comments(f.read())
    lines = []
    for number, raw in enumerate(text.split('\n'), 1):
        s = raw.strip()
        if not s or BOILERPLATE.match(s):
            continue
        shaped = shape(s)
        if not DATA.match(shaped):
            lines.append((number, shaped))
    return lines


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--lines', type=int, default=6)
    ap.add_argument('--verbose', action='store_true')
    ap.add_argument('folders', nargs='*', default=['src', 'tools', 'service'])
    args = ap.parse_args()
    files = []
    for folder in args.folders:
        for root, _, names in os.walk(folder):
            files += [os.path.join(root, n) for n in names if n.endswith(('.cpp', '.h'))]
    content = {f: read_lines(f) for f in sorted(files)}
    windows = defaultdict(list)
    n = args.lines
    for f, lines in content.items():
        for i in range(len(lines) - n + 1):
            key = '\n'.join(s for _, s in lines[i:i + n])
            if key.count(' ') + n < MIN_TOKENS:  # windows of tiny lines are boilerplate of a kind
                continue
            windows[key].append((f, i))
    # Windows shared by two places; runs of consecutive windows are one pair.
    hits = defaultdict(set)
    for places in windows.values():
        if len(places) > 8:  # a pattern everywhere (a table, a setter list) is a convention
            continue
        for a in range(len(places)):
            for b in range(a + 1, len(places)):
                (fa, ia), (fb, ib) = places[a], places[b]
                if fa == fb and abs(ia - ib) < n:
                    continue
                hits[(fa, fb)].add((ia, ib))
    pairs = []
    for (fa, fb), starts in hits.items():
        # Runs of windows, then runs that overlap on both sides (the same lines matched at
        # a shifted alignment) as one pair of places.
        ranges = []
        for ia, ib in sorted(starts):
            if ranges and ia <= ranges[-1][1] + n and ranges[-1][2] <= ib <= ranges[-1][3] + n:
                r = ranges[-1]
                ranges[-1] = (r[0], max(r[1], ia), r[2], max(r[3], ib))
            else:
                ranges.append((ia, ia, ib, ib))
        la, lb = content[fa], content[fb]
        for a0, a1, b0, b1 in ranges:
            pairs.append((a1 - a0 + n, fa, la[a0][0], la[a1 + n - 1][0], fb, lb[b0][0], lb[b1 + n - 1][0]))
    pairs.sort(reverse=True)
    if args.verbose:
        for size, fa, a0, a1, fb, b0, b1 in pairs:
            print(f'{size:4} lines  {fa}:{a0}-{a1}  {fb}:{b0}-{b1}')
    print(f'{len(pairs)} pairs of places alike ({n} or more lines)')
    return 0


if __name__ == '__main__':
    sys.exit(main())
