#!/usr/bin/python3
"""Writes a ~200 MB CSV file and a 500,000-row XLSX sheet into a temporary folder, reads the CSV
with Python's csv module and with our streaming delimited reader, the workbook with openpyxl
(read-only mode, Debian's python3-openpyxl) and with our XLSX reader, and prints MB/s, rows/s,
the ratios, and our readers' peak memory on a small and the large file of each kind.

Run by hand from the source tree after `make bench`:
    bench/migration_readers/compare_with_peers.py build-bench/bench/migration_readers_bench [csv-MB] [xlsx-rows]
"""
import csv
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

import openpyxl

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


def write_xlsx(path, rows):
    book = openpyxl.Workbook(write_only=True)
    sheet = book.create_sheet('Items')
    sheet.append(['Item Code', 'Item Name', 'Qty', 'MRP'])
    for i in range(rows):
        sheet.append([i, 'Item %d' % (i % 5000), i % 97, 10.5 + i % 300])
    book.save(path)


def python_csv(path):
    start = time.perf_counter()
    count = 0
    with open(path, encoding='utf-8', newline='') as f:
        reader = csv.reader(f)
        next(reader)
        for _ in reader:
            count += 1
    return count, time.perf_counter() - start


def openpyxl_read(path):
    start, cpu_start = time.perf_counter(), time.process_time()
    book = openpyxl.load_workbook(path, read_only=True)
    count = 0
    for sheet in book.worksheets:
        for _ in sheet.iter_rows(min_row=2, values_only=True):
            count += 1
    book.close()
    return count, time.perf_counter() - start, time.process_time() - cpu_start


def ours(bench, name, variable, path):
    """Runs one of our benchmarks in its own process, so its peak memory is this file's alone."""
    env = dict(os.environ, QT_QPA_PLATFORM='offscreen', **{variable: path})
    out = subprocess.run([bench, '--benchmark_format=json', '--benchmark_filter=' + name], env=env,
                         capture_output=True, text=True, check=True).stdout
    result = json.loads(out)['benchmarks'][0]
    if result.get('error_occurred'):
        sys.exit('%s: %s' % (name, result.get('error_message')))
    return result


def line(label, size, rows, seconds):
    print('  %-28s %8.1f MB/s %12.0f rows/s' % (label, size / MB / seconds, rows / seconds))


def main():
    bench = os.path.abspath(sys.argv[1])
    csv_mb = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    xlsx_rows = int(sys.argv[3]) if len(sys.argv) > 3 else 500000
    folder = tempfile.mkdtemp(prefix='tarvello-bench-')
    try:
        # Writing the files is not timed.
        big_csv, small_csv = os.path.join(folder, 'big.csv'), os.path.join(folder, 'small.csv')
        write_csv(big_csv, csv_mb * MB)
        write_csv(small_csv, csv_mb * MB // 10)
        big_xlsx, small_xlsx = os.path.join(folder, 'big.xlsx'), os.path.join(folder, 'small.xlsx')
        write_xlsx(big_xlsx, xlsx_rows)
        write_xlsx(small_xlsx, xlsx_rows // 10)

        size = os.path.getsize(big_csv)
        rows, seconds = python_csv(big_csv)
        peer_rate = rows / seconds
        print('CSV: %s (%.1f MB, %d data rows)' % (big_csv, size / MB, rows))
        line('Python %s csv' % sys.version.split()[0], size, rows, seconds)
        mine = ours(bench, 'streamDelimitedFile', 'TARVELLO_CSV_BENCH_FILE', big_csv)
        ours_seconds = mine['real_time'] / 1000.0
        line('streaming delimited reader', size, rows, ours_seconds)
        print('  ratio (ours / csv): %.2fx' % (peer_rate and (rows / ours_seconds) / peer_rate))
        small = ours(bench, 'streamDelimitedFile', 'TARVELLO_CSV_BENCH_FILE', small_csv)
        print('  peak memory: %.1f MiB at %.1f MB, %.1f MiB at %.1f MB'
              % (small['peak_rss_mib'], os.path.getsize(small_csv) / MB, mine['peak_rss_mib'], size / MB))

        size = os.path.getsize(big_xlsx)
        rows, seconds, peer_cpu = openpyxl_read(big_xlsx)
        peer_rate = rows / seconds
        print('XLSX: %s (%.1f MB, %d data rows)' % (big_xlsx, size / MB, rows))
        line('openpyxl %s read-only' % openpyxl.__version__, size, rows, seconds)
        mine = ours(bench, 'readXlsxWorkbook', 'TARVELLO_XLSX_BENCH_FILE', big_xlsx)
        ours_seconds = mine['real_time'] / 1000.0
        line('XLSX reader', size, rows, ours_seconds)
        print('  ratio (ours / openpyxl): %.2fx' % ((rows / ours_seconds) / peer_rate))
        print('  CPU seconds: openpyxl %.2f, ours %.2f; load average %.2f'
              % (peer_cpu, mine['cpu_time'] / 1000.0, os.getloadavg()[0]))
        small = ours(bench, 'readXlsxWorkbook', 'TARVELLO_XLSX_BENCH_FILE', small_xlsx)
        # The reader stages the first 25,000 data rows of a sheet and only counts the rest, so the
        # smaller sheet (mostly staged) is compared too.
        small_size = os.path.getsize(small_xlsx)
        small_rows, small_seconds, _ = openpyxl_read(small_xlsx)
        print('  at %d rows (%.1f MB):' % (small_rows, small_size / MB))
        line('  openpyxl read-only', small_size, small_rows, small_seconds)
        line('  XLSX reader', small_size, small_rows, small['real_time'] / 1000.0)
        print('    ratio (ours / openpyxl): %.2fx' % (small_seconds / (small['real_time'] / 1000.0)))
        print('  peak memory: %.1f MiB at %d rows, %.1f MiB at %d rows'
              % (small['peak_rss_mib'], xlsx_rows // 10, mine['peak_rss_mib'], xlsx_rows))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == '__main__':
    main()
