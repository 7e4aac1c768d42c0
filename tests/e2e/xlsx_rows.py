#!/usr/bin/env python3
"""Prints a workbook as JSON for the end-to-end tests: per sheet its header,
frozen pane, autofilter, column widths, the number formats and value types
of its cells, and its rows (dates as ISO text)."""
import datetime
import json
import sys

import openpyxl
from openpyxl.utils import get_column_letter


def cell(v):
    if isinstance(v, (datetime.datetime, datetime.date)):
        return v.isoformat()
    return v


def main(path):
    book = openpyxl.load_workbook(path)
    out = {"sheets": []}
    for ws in book.worksheets:
        rows = list(ws.iter_rows())
        header = [c.value for c in rows[0]] if rows else []
        data = rows[1:]
        out["sheets"].append({
            "name": ws.title,
            "header": header,
            "freeze": ws.freeze_panes,
            "filter": ws.auto_filter.ref,
            "widths": [ws.column_dimensions[get_column_letter(i + 1)].width for i in range(len(header))],
            # Per column, the kinds of value and the formats seen below the header.
            "types": [sorted({type(r[i].value).__name__ for r in data if r[i].value is not None})
                      for i in range(len(header))],
            "formats": [sorted({r[i].number_format for r in data if r[i].value is not None})
                        for i in range(len(header))],
            "rows": [[cell(c.value) for c in r] for r in data],
        })
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
