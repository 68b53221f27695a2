#!/usr/bin/python3
"""Finds the damaged recipient databases that the program must refuse without crashing or hanging
(DbFileCheckTest and CliDamagedDatabaseTest read them). Each one is a sound database with a few bits of one
page flipped:

klb-data-page-bits-flipped-crashes-engine.klb  seed 510: five bits of data page 175 (of the system table
                                            RDB$TRIGGERS); the engine dies with SIGSEGV on it
klb-data-page-bits-flipped-hangs-engine.klb    seed 104: four bits of data page 5 (of RDB$PAGES, the
                                            engine's own list of pages); the engine never ends
klb-index-page-one-bit-flipped-hides-a-record.klb
                                            --one-bit seed 330: bit 0 of byte 1168 of index page 198 (of
                                            PK_MAILS); a walk along the index finds 499 of the 500
                                            records, the engine's validation finds nothing

The sound database they come from was made with `corvane-cli db create base.klb` and `corvane-cli import
base.klb` of three rows ("a@x.org;Ann", "b@y.org;Bob", "c@z.org;Cy"). The engine writes fresh
timestamps into every new file, so another base gives other files for the same seeds; the search below
finds new ones in a few hundred seeds.

The one-bit file comes from a base of 500 rows ("r<i>@x.org;Name<i>", i from 0 to 499) imported the same
way.

Usage: make_damaged_databases.py CORVANE_CLI BASE.klb OUTDIR FIRST_SEED LAST_SEED
Runs `CORVANE_CLI db show` (a build that attaches the file in its own process, without the check) on each
damaged copy with a private data, state and temporary folder, and keeps the copies it crashed on (a
signal) or hung on (no end within 30 seconds) as OUTDIR/seed<N>-page<P>-<result>.klb.

Usage: make_damaged_databases.py --one-bit BASE.klb OUTDIR FIRST_SEED LAST_SEED
Flips one bit anywhere in one index page per seed and keeps the copies on which a walk along the
recipients' primary index (isql-fb, PLAN ORDER PK_MAILS) finds fewer records than a full read, as
OUTDIR/seed<N>-page<P>-byte<B>-bit<b>.klb.
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile

PAGE_SIZE = 8192
# Page types that hold pointers and offsets: header, page inventory, transaction inventory, pointer, data,
# index root, index b-tree, generator, write-ahead log.
DAMAGED_TYPES = (1, 2, 3, 4, 5, 6, 7, 9, 10)
FLIPPED_AREA = 256  # bytes at the start of the page: its header and the record offsets
TIME_LIMIT = 30


def damaged(data, pages, seed):
    r = random.Random(seed)
    copy = bytearray(data)
    page = r.choice(pages)
    for _ in range(r.randint(1, 8)):
        copy[page * PAGE_SIZE + r.randrange(FLIPPED_AREA)] ^= 1 << r.randrange(8)
    return page, copy


INDEX_PAGE = 7
COUNTS = """select count(*) from MAILS a plan (a natural);
select count(*) from (select 1 x from MAILS a plan (a order PK_MAILS) order by a.ID);
"""


def one_bit(base, out, first, last):
    data = open(base, "rb").read()
    pages = [p for p in range(len(data) // PAGE_SIZE) if data[p * PAGE_SIZE] == INDEX_PAGE]
    os.makedirs(out, exist_ok=True)
    for seed in range(first, last):
        r = random.Random(seed)
        copy = bytearray(data)
        page, offset, bit = r.choice(pages), r.randrange(PAGE_SIZE), r.randrange(8)
        copy[page * PAGE_SIZE + offset] ^= 1 << bit
        work = tempfile.mkdtemp()
        try:
            file = os.path.join(work, "damaged.klb")
            with open(file, "wb") as f:
                f.write(copy)
            env = dict(os.environ, FIREBIRD_LOCK=work)
            try:
                result = subprocess.run(["isql-fb", "-user", "SYSDBA", "-q", file], input=COUNTS, env=env,
                                        capture_output=True, text=True, timeout=TIME_LIMIT).stdout
            except subprocess.TimeoutExpired:
                continue
            counts = [int(word) for word in result.split() if word.isdigit()]
            print(seed, page, offset, bit, counts, flush=True)
            if len(counts) == 2 and counts[1] < counts[0]:
                shutil.copy(file, os.path.join(out, f"seed{seed}-page{page}-byte{offset}-bit{bit}.klb"))
        finally:
            shutil.rmtree(work, ignore_errors=True)


def main():
    if sys.argv[1] == "--one-bit":
        one_bit(sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]))
        return
    cli, base, out, first, last = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])
    data = open(base, "rb").read()
    pages = [p for p in range(len(data) // PAGE_SIZE) if data[p * PAGE_SIZE] in DAMAGED_TYPES]
    os.makedirs(out, exist_ok=True)
    for seed in range(first, last):
        page, copy = damaged(data, pages, seed)
        work = tempfile.mkdtemp()
        try:
            file = os.path.join(work, "damaged.klb")
            with open(file, "wb") as f:
                f.write(copy)
            env = dict(os.environ, APPDATA=work + "/data", XDG_STATE_HOME=work + "/state", TMPDIR=work + "/tmp")
            for folder in ("data", "state", "tmp"):
                os.makedirs(os.path.join(work, folder))
            try:
                result = subprocess.run([cli, "db", "show", file], env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, timeout=TIME_LIMIT).returncode
            except subprocess.TimeoutExpired:
                result = "hang"
            print(seed, page, result, flush=True)
            if result == "hang" or (isinstance(result, int) and result < 0):
                shutil.copy(file, os.path.join(out, f"seed{seed}-page{page}-{result}.klb"))
        finally:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
