#!/usr/bin/python3
"""Writes a tree of 200,000 files in 5,000 Marg-like company folders (and a tenth of it for the
memory comparison) into a temporary folder, walks it with Python's os.scandir (stat of every
file, its first 16 KiB read) and scans it with our Stage-1 scan as "Marg ERP", and prints
files/s, the ratio and our scan's peak memory on the small and the large tree.

Run by hand from the source tree after `make bench`:
    bench/migration_scan/compare_with_python.py build-bench/bench/migration_scan_bench [groups]
Each group holds 100 folders of 40 files; the default is 50 groups.
"""
import collections
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

FILES_PER_FOLDER = 40
FOLDERS_PER_GROUP = 100


def dbf_table():
    header = bytearray(32)
    header[0] = 0x03
    length = 32 + 3 * 32 + 1
    header[8], header[9] = length & 0xFF, length >> 8
    for name in (b'ITEM_NAME', b'PARTYNAME', b'QTY'):
        field = bytearray(32)
        field[:len(name)] = name
        field[11] = ord('C')
        header += field
    return bytes(header) + b'\x0d' + b' ' * 2000


def write_tree(root, groups):
    """The same mix as the benchmark's own small tree: DBF tables, CSV, text, opaque, XML."""
    contents = {
        'dbf': dbf_table(),
        'csv': b'Code,Item,Qty,Rate\n' + b'1,Soap,10,25.50\n' * 120,
        'txt': b'Backup taken at closing.\n' * 40,
        'dat': b'\x00\xfe' * 10000,
        'xml': b'Backup taken at closing.\n' * 40,
    }
    for group in range(groups):
        for leaf in range(FOLDERS_PER_GROUP):
            folder = os.path.join(root, 'G%02d' % group, 'C%03d' % leaf)
            os.makedirs(folder)
            for i in range(FILES_PER_FOLDER):
                ext = 'dbf' if i < 10 else 'csv' if i < 20 else 'txt' if i < 30 else 'dat' if i < 35 else 'xml'
                with open(os.path.join(folder, 'F%02d.%s' % (i, ext)), 'wb') as f:
                    f.write(contents[ext])


def python_walk(root):
    """Breadth first, links not followed: stat every file and read its first 16 KiB."""
    start = time.perf_counter()
    files = 0
    queue = collections.deque([root])
    while queue:
        with os.scandir(queue.popleft()) as entries:
            for entry in entries:
                if entry.is_dir(follow_symlinks=False):
                    queue.append(entry.path)
                elif entry.is_file(follow_symlinks=False):
                    entry.stat(follow_symlinks=False)
                    with open(entry.path, 'rb') as f:
                        f.read(16384)
                    files += 1
    return files, time.perf_counter() - start


def ours(bench, root):
    """Runs the benchmark in its own process, so its peak memory is this tree's alone."""
    env = dict(os.environ, QT_QPA_PLATFORM='offscreen', TARVELLO_SCAN_BENCH_ROOT=root)
    out = subprocess.run([bench, '--benchmark_format=json'], env=env,
                         capture_output=True, text=True, check=True).stdout
    result = json.loads(out)['benchmarks'][0]
    if result.get('error_occurred'):
        sys.exit(result.get('error_message'))
    return result


def main():
    bench = os.path.abspath(sys.argv[1])
    groups = int(sys.argv[2]) if len(sys.argv) > 2 else 50
    folder = tempfile.mkdtemp(prefix='tarvello-scan-bench-')
    try:
        # Writing the trees is not timed. Neither root is a drive root.
        big, small = os.path.join(folder, 'big', 'Marg ERP'), os.path.join(folder, 'small', 'Marg ERP')
        write_tree(big, groups)
        write_tree(small, max(groups // 10, 1))

        # Both sides read from the page cache: the first Python walk warms it.
        python_walk(big)
        files, seconds = min((python_walk(big) for _ in range(2)), key=lambda run: run[1])
        print('Tree: %s (%d files in %d folders)' % (big, files, groups * FOLDERS_PER_GROUP))
        print('  %-34s %10.0f files/s' % ('Python %s os.scandir' % sys.version.split()[0], files / seconds))
        mine = ours(bench, big)
        print('  %-34s %10.0f files/s' % ('Stage-1 scan', mine['files_per_second']))
        print('  ratio (ours / Python): %.2fx' % (mine['files_per_second'] / (files / seconds)))
        print('  manifest entries %d, folders %d' % (mine['manifest_entries'], mine['folders']))
        small_run = ours(bench, small)
        print('  peak memory: %.1f MiB at %d files, %.1f MiB at %d files'
              % (small_run['peak_rss_mib'], small_run['files'], mine['peak_rss_mib'], mine['files']))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == '__main__':
    main()
