#!/usr/bin/python3
"""Writes the same register rows with Python's csv module (every cell quoted, CR LF, the
byte-order mark) and with openpyxl's write-only workbook, and prints the best of three
times in milliseconds as JSON. The compliance_export_bench program runs it.

Usage: compare_exports_with_python.py <rows.json>
  rows.json: {"columns": [...], "rows": [[...], ...]}
"""
import csv
import io
import json
import sys
import time

import openpyxl


def best_of(runs, write):
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        size = write()
        elapsed = (time.perf_counter() - start) * 1000.0
        best = elapsed if best is None else min(best, elapsed)
    return best, size


def main():
    with open(sys.argv[1], encoding='utf-8') as f:
        data = json.load(f)
    columns, rows = data['columns'], data['rows']

    def write_csv():
        out = io.StringIO()
        writer = csv.writer(out, quoting=csv.QUOTE_ALL, lineterminator='\r\n')
        writer.writerow(columns)
        for row in rows:
            writer.writerow(['' if v is None else v for v in row])
        return len(('\ufeff' + out.getvalue()).encode('utf-8'))

    def write_xlsx():
        wb = openpyxl.Workbook(write_only=True)
        ws = wb.create_sheet('Register')
        ws.append(columns)
        for row in rows:
            ws.append(row)
        info = wb.create_sheet('Export info')
        info.append(['Records', len(rows)])
        out = io.BytesIO()
        wb.save(out)
        return len(out.getvalue())

    csv_ms, csv_size = best_of(3, write_csv)
    xlsx_ms, xlsx_size = best_of(3, write_xlsx)
    print(json.dumps({'csv_ms': csv_ms, 'csv_bytes': csv_size, 'xlsx_ms': xlsx_ms, 'xlsx_bytes': xlsx_size}))


if __name__ == '__main__':
    main()
