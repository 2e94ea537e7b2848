#!/usr/bin/env python3
"""Fails when the German catalogue and the program's message ids disagree.

    check_catalogue.py <source root> <catalogue.po> <work folder>

Extracts the ids with xgettext and reports ids the catalogue lacks, entries
no code uses, and untranslated or fuzzy entries. Keywords: _ and _n translate;
N_ marks an id that is translated later (a window's texts, tables of ids);
text (the settings' and the wizard's look-ups), infoLabel and addAction (the
wizard's and the preview's builders) take their id as a literal.
Run by the build (po/CMakeLists.txt).
"""
import ast
import os
import subprocess
import sys


def read_po(path):
    """The entries of a PO file: {(msgid, plural): (translations, fuzzy)}."""
    entries = {}
    fields, fuzzy, current = {}, False, None

    def finish():
        nonlocal fields, fuzzy, current
        if 'msgid' in fields:
            key = (fields['msgid'], fields.get('msgid_plural'))
            translations = [v for k, v in sorted(fields.items()) if k.startswith('msgstr')]
            entries[key] = (translations, fuzzy)
        fields, fuzzy, current = {}, False, None

    with open(path, encoding='utf-8') as po:
        for raw in po:
            line = raw.strip()
            if not line:
                finish()
            elif line.startswith('#~'):
                continue  # obsolete entries are not part of the catalogue
            elif line.startswith('#,'):
                if 'msgid' in fields:
                    finish()
                fuzzy = 'fuzzy' in line
            elif line.startswith('#'):
                if 'msgid' in fields and current and current.startswith('msgstr'):
                    finish()
            elif line.startswith('"'):
                fields[current] += ast.literal_eval(line)
            else:
                keyword, _, value = line.partition(' ')
                if keyword == 'msgid' and 'msgid' in fields:
                    finish()
                current = keyword
                fields[current] = ast.literal_eval(value)
        finish()
    return entries


def main():
    root, catalogue, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    sources = [os.path.relpath(os.path.join(d, f), root) for d, _, files in os.walk(os.path.join(root, 'src'))
               for f in files if f.endswith(('.cpp', '.h'))]
    pot = os.path.join(work, 'velmorant.pot')
    subprocess.run(['xgettext', '--from-code=UTF-8', '-C', '--keyword=_', '--keyword=N_', '--keyword=_n:1,2', '--keyword=text:1', '--keyword=infoLabel', '--keyword=addAction:2',
                    '--add-comments=TRANSLATORS:', '--omit-header', '--no-wrap', '-o', pot] + sorted(sources),
                   cwd=root, check=True)
    used = set(read_po(pot)) if os.path.exists(pot) else set()
    entries = read_po(catalogue)
    entries.pop(('', None), None)  # the header

    problems = []
    for msgid, plural in sorted(used - set(entries)):
        problems.append('missing from %s: %r' % (catalogue, msgid))
    for msgid, plural in sorted(set(entries) - used):
        problems.append('no code uses: %r' % msgid)
    for (msgid, plural), (translations, fuzzy) in sorted(entries.items()):
        if fuzzy:
            problems.append('fuzzy: %r' % msgid)
        elif not translations or any(not t for t in translations):
            problems.append('untranslated: %r' % msgid)
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        print('%d catalogue problems' % len(problems), file=sys.stderr)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
