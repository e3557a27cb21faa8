#!/usr/bin/env python3
"""Reads a .docx with python-docx and prints its body paragraphs and table cells as JSON.

The register's tables carry no column grid, so cells are read row by row from the table
XML rather than through the grid-based Table.cell().
"""
import json
import sys

import docx
from docx.table import _Cell

document = docx.Document(sys.argv[1])
out = {"paragraphs": [p.text for p in document.paragraphs], "tables": []}
for table in document.tables:
    rows = []
    for tr in table._tbl.tr_lst:
        rows.append([_Cell(tc, table).text for tc in tr.tc_lst])
    out["tables"].append(rows)
json.dump(out, sys.stdout, ensure_ascii=False)
