#!/usr/bin/python3
"""Reads the same files with our migration readers and with Python's peers, side by side, in
rounds, and prints the minimum and median time of each, the ratios and our peak memory:

- a ~200 MB CSV file: Python's csv module against our streaming delimited reader;
- a DBF table of 500,000 rows: dbfread (Debian's python3-dbfread) against our DBF reader,
  which also makes every row's staged record;
- an XLSX sheet of 25,000 rows, all staged, and one of 500,000 rows (past the reader's
  25,000-row sheet limit, the rest only counted): openpyxl read-only (python3-openpyxl);
- an XLS workbook of 60,000 rows over three sheets, all staged: xlrd (python3-xlrd).

Each workload runs one round left out (a cold heap), then the rounds timed: the peer in this
process, ours as single benchmark iterations in a process of its own, so the peak memory printed
is that file's alone. Run by hand from the source tree after `make bench`:
    bench/migration_readers/compare_with_peers.py build-bench/bench/migration_readers_bench \
        [--rounds N] [--only csv,dbf,xlsx,xls] [--csv-mb MB] [--dbf-rows N] [--xlsx-rows N]
        [--xlsx-large-rows N (0: none)] [--xls-rows N]
"""
import argparse
import csv
import datetime
import json
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

import dbfread
import openpyxl
import xlrd

MB = 1000 * 1000


def write_csv(path, target_bytes):
    """A register-like table with quoted cells (an embedded delimiter and doubled quotes)."""
    rows = 0
    with open(path, 'w', encoding='utf-8', newline='') as f:
        f.write('Item Code,Item Name,Qty,MRP,Rate,Note\n')
        written = 0
        while written < target_bytes:
            lines = []
            for i in range(rows, rows + 10000):
                lines.append('%d,Item %d,%d,%.2f,%.2f,"said ""fine"", packed"\n'
                             % (i, i % 5000, i % 97, 10.5 + i % 300, 0.25 * i))
            block = ''.join(lines)
            f.write(block)
            written += len(block)
            rows += 10000
    return rows


DBF_FIELDS = [('ITEMCODE', 'C', 10, 0), ('ITEMNAME', 'C', 30, 0), ('QTY', 'N', 10, 0), ('MRP', 'N', 12, 2),
              ('ACTIVE', 'L', 1, 0), ('UPDATED', 'D', 8, 0)]


def write_dbf(path, rows):
    """A dBASE III item master: text, whole and decimal numbers, a flag and a date per row."""
    record_length = 1 + sum(f[2] for f in DBF_FIELDS)
    header_length = 32 + 32 * len(DBF_FIELDS) + 1
    with open(path, 'wb') as f:
        f.write(struct.pack('<BBBBIHH20x', 0x03, 124, 1, 1, rows, header_length, record_length))
        for name, kind, length, decimals in DBF_FIELDS:
            f.write(struct.pack('<11sc4xBB14x', name.encode('ascii'), kind.encode('ascii'), length, decimals))
        f.write(b'\r')
        block = []
        for i in range(rows):
            cells = ['I%d' % i, 'Item %d' % (i % 5000), '%d' % (i % 97), '%.2f' % (10.5 + i % 300),
                     'T' if i % 3 else 'F', '2024%02d%02d' % (1 + i % 12, 1 + i % 28)]
            record = b' ' + b''.join(c.encode('ascii').rjust(length) if kind in 'NF' else
                                     c.encode('ascii').ljust(length)
                                     for c, (_, kind, length, _) in zip(cells, DBF_FIELDS))
            block.append(record)
            if len(block) == 10000:
                f.write(b''.join(block))
                block = []
        f.write(b''.join(block))
        f.write(b'\x1a')


def write_xlsx(path, rows):
    book = openpyxl.Workbook(write_only=True)
    sheet = book.create_sheet('Items')
    sheet.append(['Item Code', 'Item Name', 'Qty', 'MRP'])
    for i in range(rows):
        sheet.append([i, 'Item %d' % (i % 5000), i % 97, 10.5 + i % 300])
    book.save(path)


def timed(work):
    start = time.perf_counter()
    count = work()
    return count, time.perf_counter() - start


def python_csv(path):
    count = 0
    with open(path, encoding='utf-8', newline='') as f:
        reader = csv.reader(f)
        next(reader)
        for _ in reader:
            count += 1
    return count


def dbfread_read(path):
    """Every record as dbfread gives it: an ordered dict of parsed values."""
    count = 0
    for _ in dbfread.DBF(path, encoding='cp437'):
        count += 1
    return count


def openpyxl_read(path):
    book = openpyxl.load_workbook(path, read_only=True)
    count = 0
    for sheet in book.worksheets:
        for _ in sheet.iter_rows(min_row=2, values_only=True):
            count += 1
    book.close()
    return count


def xlrd_read(path):
    """Every row of every sheet as a list of cell values, as a reader staging them would take it."""
    book = xlrd.open_workbook(path)
    count = 0
    for sheet in book.sheets():
        for r in range(1, sheet.nrows):
            sheet.row_values(r)
            count += 1
    return count


def ours(bench, name, variable, path, rounds):
    """`rounds` + 1 single iterations of one of our benchmarks in a process of its own; the first
    (a cold heap) is left out, as the peer's first round is. Returns the times and the results."""
    env = dict(os.environ, QT_QPA_PLATFORM='offscreen', **{variable: path})
    out = subprocess.run([bench, '--benchmark_format=json', '--benchmark_filter=^%s(/|$)' % name,
                          '--benchmark_min_time=0.000001', '--benchmark_repetitions=%d' % (rounds + 1),
                          '--benchmark_report_aggregates_only=false'], env=env, capture_output=True, text=True,
                         check=True).stdout
    results = [r for r in json.loads(out)['benchmarks'] if r.get('run_type', 'iteration') == 'iteration']
    for result in results:
        if result.get('error_occurred'):
            sys.exit('%s: %s' % (name, result.get('error_message')))
    return [r['real_time'] / 1000.0 for r in results[1:]], results


def compare(label, rounds, peer_label, peer, mine):
    """Times the peer `rounds` times after one round left out, then ours as many; prints min and
    median of each and the ratios."""
    peer()
    peer_times = []
    for _ in range(rounds):
        rows, seconds = timed(peer)
        peer_times.append(seconds)
    our_times, results = mine(rounds)
    print('%s (%d rounds after one left out, %d rows; load average %.1f)'
          % (label, rounds, rows, os.getloadavg()[0]))
    for who, times in ((peer_label, peer_times), ('ours', our_times)):
        print('  %-30s min %8.3f s  median %8.3f s' % (who, min(times), statistics.median(times)))
    print('  ratio (peer time / ours): min %.2fx, median %.2fx'
          % (min(peer_times) / min(our_times), statistics.median(peer_times) / statistics.median(our_times)))
    staged = results[-1].get('rows', results[-1].get('records'))
    extra = (', %d rows staged' % staged) if staged is not None else ''
    print('  our peak memory: %.1f MiB; first (cold) round %.3f s%s'
          % (results[-1]['peak_rss_mib'], results[0]['real_time'] / 1000.0, extra))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('bench')
    parser.add_argument('--rounds', type=int, default=3)
    parser.add_argument('--only', default='csv,dbf,xlsx,xls')
    parser.add_argument('--csv-mb', type=int, default=200)
    parser.add_argument('--dbf-rows', type=int, default=500000)
    parser.add_argument('--xlsx-rows', type=int, default=25000)
    parser.add_argument('--xlsx-large-rows', type=int, default=500000)
    parser.add_argument('--xls-rows', type=int, default=60000)
    args = parser.parse_args()
    bench = os.path.abspath(args.bench)
    only = set(args.only.split(','))
    folder = tempfile.mkdtemp(prefix='tarvello-bench-')
    print('Python %s, dbfread %s, openpyxl %s, xlrd %s; %s'
          % (sys.version.split()[0], dbfread.__version__, openpyxl.__version__, xlrd.__version__,
             datetime.datetime.utcnow().strftime('%Y-%m-%d %H:%M UTC')))
    try:
        # Writing the files is not timed.
        if 'csv' in only:
            path = os.path.join(folder, 'big.csv')
            write_csv(path, args.csv_mb * MB)
            compare('CSV %.1f MB' % (os.path.getsize(path) / MB), args.rounds, 'Python csv',
                    lambda: python_csv(path),
                    lambda n: ours(bench, 'streamDelimitedFile', 'TARVELLO_CSV_BENCH_FILE', path, n))
        if 'dbf' in only:
            path = os.path.join(folder, 'ITEMS.DBF')
            write_dbf(path, args.dbf_rows)
            # Ours as typed rows (what dbfread gives), then with each row's staged record made too.
            for case in ('typed_rows', 'with_records'):
                compare('DBF %.1f MB, ours: %s' % (os.path.getsize(path) / MB, case), args.rounds,
                        'dbfread %s' % dbfread.__version__, lambda: dbfread_read(path),
                        lambda n: ours(bench, 'readDbfTable/' + case, 'TARVELLO_DBF_BENCH_FILE', path, n))
        if 'xlsx' in only:
            for rows in (r for r in (args.xlsx_rows, args.xlsx_large_rows) if r > 0):
                path = os.path.join(folder, 'sheet_%d.xlsx' % rows)
                write_xlsx(path, rows)
                # Ours as the extraction reads it (each record made as the store takes it), then
                # with every record made and held at once.
                for case in ('records_as_taken', 'all_records_held'):
                    compare('XLSX sheet of %d rows, %.1f MB, ours: %s' % (rows, os.path.getsize(path) / MB, case),
                            args.rounds, 'openpyxl %s read-only' % openpyxl.__version__, lambda: openpyxl_read(path),
                            lambda n: ours(bench, 'readXlsxWorkbook/' + case, 'TARVELLO_XLSX_BENCH_FILE', path, n))
        if 'xls' in only:
            path = os.path.join(folder, 'book.xls')
            subprocess.run([bench, '--write-xls', path, str(args.xls_rows)], check=True)
            # Ours as the extraction reads it (each record made as the store takes it), then with
            # every record made and held at once.
            for case in ('records_as_taken', 'all_records_held'):
                compare('XLS %d rows, %.1f MB, ours: %s' % (args.xls_rows, os.path.getsize(path) / MB, case),
                        args.rounds, 'xlrd %s' % xlrd.__version__, lambda: xlrd_read(path),
                        lambda n: ours(bench, 'readXlsWorkbook/' + case, 'TARVELLO_XLS_BENCH_FILE', path, n))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == '__main__':
    main()
