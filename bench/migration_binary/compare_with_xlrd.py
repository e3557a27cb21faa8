#!/usr/bin/python3
"""Writes one .xls workbook, reads it with xlrd (Debian's python3-xlrd) and with our reader
(the legacy_xls_bench program), and prints rows per second side by side.

Usage: compare_with_xlrd.py <path of legacy_xls_bench> [rows]
"""
import json
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'fuzz', 'migration_binary'))
import make_seeds  # noqa: E402  (the compound-file and BIFF8 writer of the fuzz seeds)

import xlrd  # noqa: E402


def main():
    bench = sys.argv[1]
    rows = int(sys.argv[2]) if len(sys.argv) > 2 else 20000
    data = [['Item Code', 'Item Name', 'Qty', 'MRP', 'Rate', 'Active']]
    data += [[i, 'Item %d' % (i % 5000), i % 97, 10.5 + i % 300, 0.25 * i, i % 2 == 0] for i in range(rows)]
    path = os.path.join(tempfile.mkdtemp(), 'bench.xls')
    with open(path, 'wb') as f:
        f.write(make_seeds.compound([('Workbook', make_seeds.workbook(data))]))

    best = None
    for _ in range(5):
        start = time.perf_counter()
        book = xlrd.open_workbook(path)
        count = 0
        for sheet in book.sheets():
            for r in range(sheet.nrows):
                sheet.row_values(r)
                count += 1
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    xlrd_rate = count / best

    env = dict(os.environ, TARVELLO_XLS_BENCH_FILE=path)
    out = subprocess.run([bench, '--benchmark_format=json', '--benchmark_filter=readAllCells'], env=env,
                         capture_output=True, text=True, check=True).stdout
    ours = json.loads(out)['benchmarks'][0]['rows_per_second']
    print('file: %s (%d rows, %d bytes)' % (path, count, os.path.getsize(path)))
    print('xlrd %s: %.0f rows/s' % (xlrd.__VERSION__, xlrd_rate))
    print('legacy_xls reader: %.0f rows/s' % ours)
    print('ratio: %.1fx' % (ours / xlrd_rate))


if __name__ == '__main__':
    main()
