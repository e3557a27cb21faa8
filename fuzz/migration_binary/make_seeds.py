#!/usr/bin/env python3
"""Writes the seed corpora of the binary migration reader harnesses into fuzz/corpus/."""
import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'corpus')
ENDOFCHAIN, FREESECT, FATSECT, NOSTREAM = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD, 0xFFFFFFFF


def write(harness, name, data):
    folder = os.path.join(ROOT, harness)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


def pad(data, unit):
    return data + b'\0' * ((-len(data)) % unit)


def dir_entry(name, kind, start, size, right=NOSTREAM, child=NOSTREAM):
    encoded = name.encode('utf-16-le') + b'\0\0'
    entry = encoded.ljust(64, b'\0') + struct.pack('<HBB', len(encoded), kind, 1)
    entry += struct.pack('<III', NOSTREAM, right, child) + b'\0' * 36
    return entry + struct.pack('<III', start, size, 0)


def compound(streams, shift=9):
    """A compound file: streams under 4096 bytes in the mini stream, the rest in sectors."""
    size = 1 << shift
    per = size // 4
    mini, minifat, starts = b'', [], []
    for _, data in streams:
        if len(data) < 4096:
            first, count = len(minifat), (len(data) + 63) // 64
            minifat += [first + k + 1 if k + 1 < count else ENDOFCHAIN for k in range(count)]
            starts.append(first)
            mini += pad(data, 64)
        else:
            starts.append(None)
    fat, body = [], b''

    def allocate(data):
        nonlocal body
        if not data:
            return ENDOFCHAIN
        first, count = len(fat), (len(data) + size - 1) // size
        fat.extend(first + k + 1 if k + 1 < count else ENDOFCHAIN for k in range(count))
        body += pad(data, size)
        return first

    directory_start = allocate(b'\0' * (128 * (len(streams) + 1)))
    directory_offset = 0
    minifat_start = allocate(b''.join(struct.pack('<I', v) for v in minifat))
    mini_start = allocate(mini)
    for i, (_, data) in enumerate(streams):
        if starts[i] is None:
            starts[i] = allocate(data)
    fat_sectors = 1
    while len(fat) + fat_sectors > fat_sectors * per:
        fat_sectors += 1
    first_fat = len(fat)
    fat += [FATSECT] * fat_sectors
    fat += [FREESECT] * ((-len(fat)) % per)
    entries = dir_entry('Root Entry', 5, mini_start if mini else ENDOFCHAIN, len(mini), child=1 if streams else NOSTREAM)
    for i, (name, data) in enumerate(streams):
        entries += dir_entry(name, 2, starts[i], len(data), right=i + 2 if i + 1 < len(streams) else NOSTREAM)
    body = body[:directory_offset] + pad(entries, size) + body[directory_offset + len(pad(entries, size)):]
    header = bytes.fromhex('D0CF11E0A1B11AE1') + b'\0' * 16
    header += struct.pack('<HHHHH', 0x3E, 4 if shift == 12 else 3, 0xFFFE, shift, 6) + b'\0' * 10
    header += struct.pack('<IIIIIIII', fat_sectors, directory_start, 0, 4096,
                          minifat_start if minifat else ENDOFCHAIN, (len(minifat) * 4 + size - 1) // size, ENDOFCHAIN, 0)
    header += b''.join(struct.pack('<I', first_fat + i if i < fat_sectors else FREESECT) for i in range(109))
    return pad(header, size) + body + b''.join(struct.pack('<I', v) for v in fat)


def record(kind, payload):
    return struct.pack('<HH', kind, len(payload)) + payload


def short_string(text):
    try:
        return struct.pack('<HB', len(text), 0) + text.encode('latin-1')
    except UnicodeEncodeError:
        return struct.pack('<HB', len(text), 1) + text.encode('utf-16-le')


def workbook(rows, sst_split=None):
    strings = []
    for row in rows:
        for value in row:
            if isinstance(value, str) and value not in strings:
                strings.append(value)
    sst = struct.pack('<II', len(strings), len(strings)) + b''.join(short_string(s) for s in strings)
    bof = record(0x0809, struct.pack('<HH', 0x0600, 5) + b'\0' * 12)
    sheet_name = b'Stock'
    boundsheet_at = len(bof) + 16 * 24 + 4
    # Sixteen style records, so that other readers (xlrd) accept the cells' format index 15.
    xfs = b''.join(record(0x00E0, struct.pack('<HHH', 0, 0, 0xFFF5 if i < 15 else 0x0001) + b'\0' * 14) for i in range(16))
    globals_ = bof + xfs + record(0x0085, struct.pack('<IBBBB', 0, 0, 0, len(sheet_name), 0) + sheet_name)
    if sst_split:
        globals_ += record(0x00FC, sst[:sst_split]) + record(0x003C, sst[sst_split:])
    else:
        globals_ += record(0x00FC, sst)
    globals_ += record(0x000A, b'')
    sheet = record(0x0809, struct.pack('<HH', 0x0600, 0x10) + b'\0' * 12)
    sheet += record(0x0200, struct.pack('<IIHHH', 0, len(rows), 0, max(len(r) for r in rows), 0))
    for r, row in enumerate(rows):
        for c, value in enumerate(row):
            cell = struct.pack('<HHH', r, c, 15)
            if isinstance(value, str):
                sheet += record(0x00FD, cell + struct.pack('<I', strings.index(value)))
            elif isinstance(value, bool):
                sheet += record(0x0205, cell + bytes([int(value), 0]))
            elif isinstance(value, int):
                sheet += record(0x027E, cell + struct.pack('<I', (value << 2) | 2))
            else:
                sheet += record(0x0203, cell + struct.pack('<d', value))
    sheet += record(0x0006, struct.pack('<HHH', len(rows), 0, 15) + b'\0' * 6 + b'\xff\xff' + b'\0' * 6)
    sheet += record(0x0207, short_string('formula text'))
    sheet += record(0x000A, b'')
    stream = bytearray(globals_ + sheet)
    struct.pack_into('<I', stream, boundsheet_at, len(globals_))
    return bytes(stream)


def dbf(fields, rows, declared=None):
    record_length = 1 + sum(length for _, _, length in fields)
    header_length = 32 + 32 * len(fields) + 1
    out = struct.pack('<BBBBIHH', 3, 124, 4, 1, len(rows) if declared is None else declared, header_length, record_length)
    out += b'\0' * 20
    for name, kind, length in fields:
        out += name.ljust(11, b'\0') + kind + b'\0' * 4 + bytes([length]) + b'\0' * 15
    out += b'\x0d'
    for deleted, cells in rows:
        out += b'*' if deleted else b' '
        for (_, _, length), cell in zip(fields, cells):
            out += cell.ljust(length)[:length]
    return out + b'\x1a'


def main():
    rows = [['Item Name', 'Qty', 'MRP', 'Active'], ['Soap', 12, 35.5, True], ['दाल', 3, 99.0, False]]
    write('migration_xls_fuzz', 'seed.xls', compound([('Workbook', workbook(rows))]))
    write('migration_xls_fuzz', 'seed_book_4k.xls', compound([('Book', workbook(rows, sst_split=20))], shift=12))
    big = [['Code', 'Name']] + [[i, 'item %d' % i] for i in range(300)]
    write('migration_xls_fuzz', 'seed_regular_sectors.xls', compound([('Workbook', workbook(big))]))

    fields = [(b'CODE', b'C', 6), (b'NAME', b'C', 12), (b'QTY', b'N', 8), (b'ON', b'D', 8), (b'OK', b'L', 1), (b'NOTE', b'M', 10)]
    items = [(False, [b'A1', b'Soap', b'12', b'20240331', b'T', b'1']), (True, [b'A2', b'Oil', b'1.5', b'', b'?', b''])]
    write('migration_dbf_fuzz', 'seed.dbf', dbf(fields, items))
    write('migration_dbf_fuzz', 'seed_short.dbf', dbf(fields, items, declared=9))

    tally = ('<ENVELOPE><BODY><IMPORTDATA><REQUESTDATA><TALLYMESSAGE>'
             '<LEDGER NAME="Ravi Traders"><PARENT>Sundry Debtors</PARENT><OPENINGBALANCE>1,000.00 Dr</OPENINGBALANCE></LEDGER>'
             '<STOCKITEM NAME="Soap"><BASEUNITS>Nos</BASEUNITS><OPENINGBALANCE> 25 Nos</OPENINGBALANCE>'
             '<OPENINGVALUE>(500)</OPENINGVALUE></STOCKITEM>'
             '<VOUCHER VCHTYPE="Sales"><DATE>20240401</DATE><VOUCHERNUMBER>1</VOUCHERNUMBER>'
             '<PARTYLEDGERNAME>Ravi Traders</PARTYLEDGERNAME><ALLINVENTORYENTRIES.LIST><STOCKITEMNAME>Soap</STOCKITEMNAME>'
             '<BILLEDQTY>2 Nos</BILLEDQTY><AMOUNT>100</AMOUNT></ALLINVENTORYENTRIES.LIST><LEDGERENTRIES.LIST>'
             '<LEDGERNAME>Output CGST</LEDGERNAME><AMOUNT>-9</AMOUNT></LEDGERENTRIES.LIST></VOUCHER>'
             '</TALLYMESSAGE></REQUESTDATA></IMPORTDATA></BODY></ENVELOPE>')
    write('migration_tally_xml_fuzz', 'seed.xml', tally.encode())
    write('migration_tally_xml_fuzz', 'seed_root.xml', b'<DATA><TALLYMESSAGE/></DATA>')

    write('migration_csv_register_fuzz', 'seed_sales.csv',
          'Invoice No,Date,Party Name,Item Name,Qty,Rate,Grand Total\nS1,13/04/2024,Ravi,Soap,"1,000",Rs. 30,60\n'
          'S1,04/05/2024,Ravi,Grand Total,,,(60)\n'.encode())
    write('migration_csv_register_fuzz', 'seed_parties.csv',
          'Party Name;Mobile;Balance Due\n"Ravi; Sons";98100;1200\n'.encode())


if __name__ == '__main__':
    main()
