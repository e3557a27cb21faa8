#!/usr/bin/env python3
"""Writes small hostile inputs into fuzz/corpus/, so that make test replays them through the
harnesses: archives with a second directory or shared member data, files of many tiny values,
a CSV header of 200,000 fields, SQLite views of computed values, a DBF of 2,046 one-byte
fields, a legacy workbook whose sheets share one substream of blank runs, XML elements of
thousands of attributes, archives whose members are each at their own budget, workbooks of
narrow rows under wide headers, an archived register of empty cells, and workbooks of odd
shapes, deeply nested text and a very long sheet for the streaming sheet walk. Each is a
scaled-down form of a file that once made a reader build gigabytes; the reader tests build
the full-size forms in memory."""
import os
import sqlite3
import struct
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), 'migration_binary'))
from make_seeds import compound, record, write  # noqa: E402


def deflate(data):
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    return packer.compress(data) + packer.flush()


def central_entry(name, crc, compressed, size, offset, method):
    return (struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 20, 20, 0x0800, method, 0, 0x21, crc, compressed, size,
                        len(name), 0, 0, 0, 0, 0, offset) + name)


def end_record(count, size, offset):
    return struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, count, count, size, offset, 0)


def zip_archive(members, shared_names=(), decoy=None):
    """Members (name, bytes) deflated; `shared_names` point at the first member's data;
    `decoy`, a list of (name, declared size), adds a second directory behind the real one."""
    out, directory = b'', b''
    first = None
    for name, data in members:
        name = name.encode()
        packed = deflate(data)
        crc = zlib.crc32(data)
        offset = len(out)
        out += struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, 0x0800, 8, 0, 0x21, crc, len(packed), len(data),
                           len(name), 0) + name + packed
        directory += central_entry(name, crc, len(packed), len(data), offset, 8)
        first = first or (crc, len(packed), len(data), offset)
    for name in shared_names:
        directory += central_entry(name.encode(), first[0], first[1], first[2], first[3], 8)
    count = len(members) + len(shared_names)
    out += directory + end_record(count, len(directory), len(out))
    if decoy:
        fake = b''.join(central_entry(n.encode(), 0, s, s, 0, 0) for n, s in decoy)
        out += fake + end_record(len(decoy), len(fake), len(out))
    return out


def sqlite_file(statements):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, 'f.db')
        connection = sqlite3.connect(path)
        for statement in statements:
            connection.execute(statement)
        connection.commit()
        connection.close()
        with open(path, 'rb') as f:
            return f.read()


def shared_sheet_workbook(sheets, blank_rows):
    """`sheets` BOUNDSHEETs that all point at one substream of MULBLANK records."""
    bof = record(0x0809, struct.pack('<HH', 0x0600, 5) + b'\0' * 12)
    bound = b''.join(record(0x0085, struct.pack('<IBBBB', 0, 0, 0, len(b'S%d' % i), 0) + b'S%d' % i)
                     for i in range(sheets))
    globals_ = bof + bound + record(0x000A, b'')
    sheet = record(0x0809, struct.pack('<HH', 0x0600, 0x10) + b'\0' * 12)
    sheet += record(0x0200, struct.pack('<IIHHH', 0, blank_rows + 1, 0, 256, 0))
    sheet += record(0x0203, struct.pack('<HHH', 0, 0, 15) + struct.pack('<d', 1.0))
    formats = struct.pack('<H', 15) * 4096
    for row in range(1, blank_rows + 1):
        sheet += record(0x00BE, struct.pack('<HH', row, 0) + formats + struct.pack('<H', 4095))
    sheet += record(0x000A, b'')
    stream = bytearray(globals_ + sheet)
    at = len(bof) + 4
    for i in range(sheets):
        struct.pack_into('<I', stream, at, len(globals_))
        at += 4 + 8 + len(b'S%d' % i)
    return bytes(stream)


def wide_rows_workbook(sheets, rows):
    """`sheets` sheets of `rows` one-number rows whose dimensions say 256 columns."""
    bof = record(0x0809, struct.pack('<HH', 0x0600, 5) + b'\0' * 12)
    bound_records = [record(0x0085, struct.pack('<IBBBB', 0, 0, 0, len(b'S%d' % i), 0) + b'S%d' % i)
                     for i in range(sheets)]
    globals_ = bof + b''.join(bound_records) + record(0x000A, b'')
    sheet = record(0x0809, struct.pack('<HH', 0x0600, 0x10) + b'\0' * 12)
    sheet += record(0x0200, struct.pack('<IIHHH', 0, rows, 0, 256, 0))
    for row in range(rows):
        sheet += record(0x0203, struct.pack('<HHH', row, 0, 15) + struct.pack('<d', float(row)))
    sheet += record(0x000A, b'')
    stream = bytearray(globals_ + sheet * sheets)
    at = len(bof) + 4
    for i in range(sheets):
        struct.pack_into('<I', stream, at, len(globals_) + i * len(sheet))
        at += len(bound_records[i])
    return bytes(stream)


def wide_header_sheet(width, rows):
    def column(n):
        name = ''
        while n:
            n, r = divmod(n - 1, 26)
            name = chr(65 + r) + name
        return name
    header = ''.join('<c r="%s1" t="inlineStr"><is><t>h%d</t></is></c>' % (column(i), i) for i in range(1, width + 1))
    return ('<worksheet><sheetData><row>' + header + '</row>' + '<row><c r="A2"><v>1</v></c></row>' * rows
            + '</sheetData></worksheet>').encode()


def narrow_dbf(fields, rows):
    header = struct.pack('<BBBBIHH', 3, 124, 4, 1, rows, 32 + 32 * fields + 1, fields + 1) + b'\0' * 20
    for f in range(fields):
        header += (b'F%d' % f).ljust(11, b'\0') + b'C' + b'\0' * 4 + b'\x01' + b'\0' * 15
    return header + b'\x0d' + (b' ' + b'x' * fields) * rows + b'\x1a'


def many_attributes(count, record_name='row'):
    attributes = ''.join(' a%d="%d"' % (i, i) for i in range(count))
    return ('<rows><%s%s><name>Soap</name></%s><%s n="2"/></rows>' % (record_name, attributes, record_name,
                                                                       record_name)).encode()


def streaming_workbooks():
    """Workbooks for the streaming sheet walk: the shapes a tree walk gives meaning to (rows in
    rows, runs in runs, strings in strings), text of every kind and bad bytes; text nested so
    deep that its joined copies pass the held-text limit; and a sheet longer than an archive
    member may be, walked to its end."""
    strings = (b'<sst><si><t>Item</t></si><si><r><t>Ri</t></r><r><t>ch</t></r><rPh><t>ruby</t></rPh></si>'
               b'<si><t>a<t>b</t></t><si><t>in</t></si></si><si/><si><t>caf\xe9 \xc3</t></si></sst>')
    shapes = (b'\xef\xbb\xbf<?xml version="1.0"?><worksheet><sheetData>'
              b'<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="inlineStr"><is><t>Qty</t></is></c></row>'
              b'<row><c r="A2" t="s"><v>1</v></c><c r="B2"><v>1<x>2</x><![CDATA[<3>]]>&amp;&#x263A;</v><v>9</v></c>'
              b'<c r="C2" t="b"><v>1</v></c><c r="XFE2"><v>far</v></c></row>'
              b'<row><c r="a3"><v>\xff</v><row><c r="A4" t="s"><v>2</v></c></row></c><c r="B3" t="e"><v>#N/A</v></c>'
              b'</row><row/><x:row><c r="A6"><v>prefixed</v></c></x:row></sheetData></worksheet>')
    deep = b'<t>' * 120 + b'x' * 300000 + b'</t>' * 120
    nested = (b'<worksheet><sheetData><row><c r="A1"><v>h</v></c></row><row><c r="A2" t="inlineStr"><is>' + deep
              + b'</is></c></row></sheetData></worksheet>')
    long_sheet = (b'<worksheet><sheetData><row><c r="A1" t="inlineStr"><is><t>n</t></is></c></row>'
                  + b'<row><c r="A2"><v>7</v></c><c r="B2"><v>8</v></c></row>' * 700000 + b'</sheetData></worksheet>')
    workbook = ('xl/workbook.xml', b'<workbook/>')
    return [('streaming_shapes.xlsx', zip_archive([workbook, ('xl/sharedStrings.xml', strings),
                                                   ('xl/worksheets/sheet1.xml', shapes)])),
            ('hostile_nested_text.xlsx', zip_archive([workbook, ('xl/worksheets/sheet1.xml', nested)])),
            ('hostile_long_sheet.xlsx', zip_archive([workbook, ('xl/worksheets/sheet1.xml', long_sheet)]))]


def main():
    sheet = b'<worksheet><sheetData>' + b'<row><c r="A1"><v>1</v></c></row>' * 1000000 + b'</sheetData></worksheet>'
    two_directories = zip_archive([('xl/workbook.xml', b'<workbook/>'), ('xl/worksheets/sheet1.xml', sheet)],
                                  decoy=[('xl/workbook.xml', 11), ('xl/worksheets/sheet1.xml', 0)])
    names = ['m%04d.txt' % i for i in range(1, 1000)]
    shared = zip_archive([('m0000.txt', b'line of text\n' * 500000)], shared_names=names,
                         decoy=[('m0000.txt', 1)] + [(n, 1) for n in names])
    tiny_values = zip_archive([('a.json', b'[' + b'0,' * 1999999 + b'0]')])
    empty_elements = zip_archive([('a.xml', b'<r>' + b'<a/>' * 500000 + b'</r>')])
    line_breaks = zip_archive([('a.jsonl', b'0\n' * 2000000), ('b.txt', b'notes\n' + b'\n' * 4000000)])
    record_object = b'{' + b','.join(b'"key%d":"value"' % i for i in range(10)) + b'}'
    record_item = b'<item>' + b''.join(b'<f%d>value</f%d>' % (i, i) for i in range(10)) + b'</item>'
    budget_members = zip_archive([('a.json', b'[' + b','.join([record_object] * 5000) + b']'),
                                  ('b.xml', b'<r>' + record_item * 5000 + b'</r>'),
                                  ('c.jsonl', (record_object + b'\n') * 5000)])
    wide_rows = zip_archive([('xl/workbook.xml', b'<workbook/>')]
                            + [('xl/worksheets/sheet%d.xml' % i, wide_header_sheet(50, 1000)) for i in (1, 2, 3, 4)])
    blanks = b',' * 507
    register_blanks = zip_archive([('items.csv', b'Item Name,HSN,MRP,Unit' + blanks + b'\n'
                                    + (b'Soap,3401,35,pcs' + blanks + b'\n') * 1000),
                                   ('a.csv', b'a,b,c\n' + (b',' * 510 + b'\n') * 1000)])
    for harness in ('migration_archive_fuzz', 'migration_generic_fuzz'):
        write(harness, 'hostile_two_directories.xlsx', two_directories)
        write(harness, 'hostile_shared_member.zip', shared)
        write(harness, 'hostile_tiny_values.zip', tiny_values)
        write(harness, 'hostile_empty_elements.zip', empty_elements)
        write(harness, 'hostile_line_breaks.zip', line_breaks)
        write(harness, 'hostile_budget_members.zip', budget_members)
        write(harness, 'hostile_wide_rows.xlsx', wide_rows)
        write(harness, 'hostile_register_blanks.zip', register_blanks)
        for name, workbook in streaming_workbooks():
            write(harness, name, workbook)
    write('migration_generic_fuzz', 'hostile_many_attributes.xml', many_attributes(10000))

    write('migration_delimited_fuzz', 'hostile_wide_header.csv', b',' * 199999 + b'last\n' + b'x\n' * 40)

    write('migration_sqlite_fuzz', 'seed.db', sqlite_file([
        'CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT, price REAL, photo BLOB)',
        "INSERT INTO items (name, price, photo) VALUES ('Soap', 35.5, x'00ff'), ('दाल', 99, NULL)",
        'CREATE VIEW cheap AS SELECT name FROM items WHERE price < 50']))
    write('migration_sqlite_fuzz', 'hostile_computed_values.db', sqlite_file([
        'CREATE VIEW huge AS SELECT ' + ', '.join('zeroblob(500000000) AS h%d' % i for i in range(10)),
        'CREATE VIEW wide AS WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r WHERE x < 20) SELECT '
        + ', '.join('zeroblob(163840) AS w%d' % i for i in range(500)) + ' FROM r',
        "CREATE VIEW grows AS WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r WHERE x < 2000) "
        "SELECT x, printf('%.131072c', 'x') AS t FROM r"]))

    write('migration_dbf_fuzz', 'hostile_narrow_fields.dbf', narrow_dbf(2046, 20))
    write('migration_xls_fuzz', 'hostile_shared_sheets.xls',
          compound([('Workbook', shared_sheet_workbook(100, 10))], shift=12))
    write('migration_xls_fuzz', 'hostile_wide_rows.xls', compound([('Workbook', wide_rows_workbook(2, 1000))], shift=12))
    write('migration_xml_stream_fuzz', 'hostile_many_attributes.xml', many_attributes(10000))
    write('migration_tally_xml_fuzz', 'hostile_many_attributes.xml',
          b'<ENVELOPE><BODY><TALLYMESSAGE><LEDGER NAME="A"' + ''.join(' a%d="1"' % i for i in range(10000)).encode()
          + b'/></TALLYMESSAGE></BODY></ENVELOPE>')


if __name__ == '__main__':
    main()
