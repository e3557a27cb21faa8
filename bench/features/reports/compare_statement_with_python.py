#!/usr/bin/python3
"""Reads a supplier statement CSV with Python's csv module and prints the best of three
times in milliseconds as JSON: the bare reader (a list of cell lists), and the records the
statement reader gives (header names trimmed, one dict per record, the two amount columns
read as int, else float, else None). The compliance_statement_bench program runs it.

Usage: compare_statement_with_python.py <statement.csv>
"""
import csv
import io
import json
import sys
import time

AMOUNTS = ('taxable_value', 'total_tax')


def amount(cell):
    text = cell.strip()
    try:
        return int(text)
    except ValueError:
        try:
            return float(text)
        except ValueError:
            return None


def best_of(runs, read):
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        count = read()
        elapsed = (time.perf_counter() - start) * 1000.0
        best = elapsed if best is None else min(best, elapsed)
    return best, count


def main():
    path = sys.argv[1]

    def cells():
        with open(path, 'rb') as f:
            text = f.read().decode('utf-8-sig')
        return len(list(csv.reader(io.StringIO(text, newline=''))))

    def records():
        with open(path, 'rb') as f:
            text = f.read().decode('utf-8-sig')
        rows = [r for r in csv.reader(io.StringIO(text, newline='')) if any(r)]
        header = [name.strip() for name in rows[0]]
        out = []
        for row in rows[1:]:
            record = {}
            for i, name in enumerate(header):
                cell = row[i] if i < len(row) else ''
                record[name] = amount(cell) if name in AMOUNTS else cell
            out.append(record)
        return len(out)

    reader_ms, _ = best_of(3, cells)
    records_ms, count = best_of(3, records)
    print(json.dumps({'reader_ms': reader_ms, 'records_ms': records_ms, 'records': count}))


if __name__ == '__main__':
    main()
