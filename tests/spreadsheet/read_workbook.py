#!/usr/bin/env python3
"""Prints a workbook as JSON, read with openpyxl: for each worksheet its name, its cells
that hold a value (["S", text], ["N", number] or ["D", serial day number, number format])
and the widths of the columns that have one."""
import datetime
import io
import json
import sys

from openpyxl import load_workbook
from openpyxl.utils.datetime import to_excel

# Read from the bytes: openpyxl refuses a file name without an .xlsx extension, and the
# export writes to the path as the user typed it.
with open(sys.argv[1], "rb") as stream:
    book = load_workbook(io.BytesIO(stream.read()))
sheets = []
for sheet in book.worksheets:
    cells = {}
    for row in sheet.iter_rows():
        for cell in row:
            value = cell.value
            if value is None:
                continue
            if isinstance(value, (datetime.datetime, datetime.date, datetime.time)):
                cells[cell.coordinate] = ["D", float(to_excel(value)), cell.number_format]
            elif isinstance(value, (int, float)) and not isinstance(value, bool):
                cells[cell.coordinate] = ["N", float(value)]
            else:
                cells[cell.coordinate] = ["S", str(value)]
    widths = {key: dim.width for key, dim in sheet.column_dimensions.items() if dim.customWidth}
    sheets.append({"name": sheet.title, "cells": cells, "widths": widths})
json.dump(sheets, sys.stdout, ensure_ascii=False)
