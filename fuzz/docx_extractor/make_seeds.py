#!/usr/bin/env python3
"""Writes the seed corpora of the Word and spreadsheet bill reader harnesses into
fuzz/corpus/docx_extractor_fuzz/ and fuzz/corpus/excel_extractor_fuzz/: small bills, bare
document parts and worksheets (the harnesses pack those into a package themselves), and
hostile forms (a member lying about its size, entity declarations, deep nesting, a cell
reference far beyond the last column)."""
import os
import shutil
import struct
import zipfile
import io

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, '..', 'corpus')
W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'


def para(text):
    return '<w:p><w:r><w:t>%s</w:t></w:r></w:p>' % text


def table(rows):
    return '<w:tbl>' + ''.join('<w:tr>' + ''.join('<w:tc>%s</w:tc>' % (para(c) if c else '<w:p/>') for c in row)
                               + '</w:tr>' for row in rows) + '</w:tbl>'


def document(body):
    return ('<?xml version="1.0" encoding="UTF-8"?><w:document %s><w:body>%s</w:body></w:document>' % (W, body)).encode()


def package(members):
    out = io.BytesIO()
    with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:
        for name, data in members:
            z.writestr(name, data)
    return out.getvalue()


def lying(zip_bytes, declared):
    """Rewrites every declared expanded size (local headers and directory) as `declared`."""
    data = bytearray(zip_bytes)
    for signature, offset in ((b'PK\x03\x04', 22), (b'PK\x01\x02', 24)):
        at = data.find(signature)
        while at >= 0:
            struct.pack_into('<I', data, at + offset, declared)
            at = data.find(signature, at + 4)
    return bytes(data)


def write(folder, name, data):
    path = os.path.join(CORPUS, folder)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), 'wb') as f:
        f.write(data)


def main():
    bill = (para('Orchid Lane Traders') + para('GSTIN 27ABCDE1234F1Z5 Invoice No: INV-001')
            + para('Invoice Date: 12/03/2025') + para('Mobile: +91 9876543210') + para('Tablets:')
            + table([['Sl', 'Item Name', 'Qty', 'Rate', 'MRP', 'Disc %', 'Expiry', 'HSN'],
                     ['1', 'Paracetamol 500 10\'s', '10', '25.50', '30', '5', '07/03/2026', '3004'],
                     ['2', 'Amoxicillin 10 caps 8901234567890', '2 strips', 'Rs. 1,250.00', 'N/A', '', 'Mar-2026', '']])
            + para('Soap Bar 12 pcs') + para('Total: 300'))
    write('docx_extractor_fuzz', 'seed.docx', package([('word/document.xml', document(bill))]))
    write('docx_extractor_fuzz', 'inferred.xml', document(
        table([['-', '-'], ['Paracetamol Tablets', '10', '25.50', '8901234567890', '07/03/2026', 'strip'],
               ['Cough Syrup Bottle', '3', '₹ 45.00', '', '', 'btl']])
        + table([['₹ 45', '12', 'pcs', 'Rice'], ['$ 3', '50000', 'kg', 'Dal']])))
    write('docx_extractor_fuzz', 'hostile_lying.docx',
          lying(package([('word/document.xml', document(para('x') * 2000))]), 512 << 20))
    write('docx_extractor_fuzz', 'hostile_entities.xml',
          b'<?xml version="1.0"?><!DOCTYPE d [<!ENTITY a "aaaa"><!ENTITY b "&a;&a;&a;&a;">]>'
          b'<w:document><w:body><w:p><w:r><w:t>&b;</w:t></w:r></w:p></w:body></w:document>')
    write('docx_extractor_fuzz', 'hostile_deep.xml',
          b'<w:document><w:body>' + b'<w:p>' * 129 + b'</w:p>' * 129 + b'</w:body></w:document>')

    strings = ('<sst><si><t>Item Name</t></si><si><t>Qty</t></si><si><t>Rate</t></si>'
               '<si><r><t>Soap </t></r><r><t>Bar</t></r></si></sst>')
    sheet = ('<worksheet><sheetData><row><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c>'
             '<c r="C1" t="s"><v>2</v></c></row><row><c r="A2" t="s"><v>3</v></c><c r="B2"><v>5</v></c>'
             '<c r="C2"><v>40.5</v></c></row><row><c r="A3" t="inlineStr"><is><t>Hair Oil 200 ml</t></is></c>'
             '<c r="C3"><v>120</v></c></row></sheetData></worksheet>')
    write('excel_extractor_fuzz', 'seed.xlsx', package([('xl/sharedStrings.xml', strings),
                                                        ('xl/worksheets/sheet1.xml', sheet)]))
    write('excel_extractor_fuzz', 'sheet.xml', sheet.encode())
    write('excel_extractor_fuzz', 'hostile_wide_reference.xml',
          b'<worksheet><sheetData><row><c r="ZZZZZZZZZZZZZZ1"><v>1</v></c><c r="XFD2"><v>2</v></c>'
          b'</row></sheetData></worksheet>')
    write('excel_extractor_fuzz', 'hostile_lying.xlsx',
          lying(package([('xl/worksheets/sheet1.xml', sheet * 200)]), 512 << 20))
    write('excel_extractor_fuzz', 'seed.csv',
          b'Item Name,Qty,Rate,MRP,CGST,SGST,Batch,Expiry\r\nSoap Bar,5,40,"1,050",9,9,B1,03/26\n'
          b'"Say ""hi"" Tea",2,,,,,,\nTotal,,90\n')
    write('excel_extractor_fuzz', 'latin1.tsv', b'Item\tQty\tPrice\nCaf\xe9 Latte\t2\t30\n')
    shutil.copyfile(os.path.join(CORPUS, 'migration_xls_fuzz', 'seed.xls'),
                    os.path.join(CORPUS, 'excel_extractor_fuzz', 'seed.xls'))


if __name__ == '__main__':
    main()
