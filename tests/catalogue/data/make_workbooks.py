#!/usr/bin/env python3
"""Writes the workbooks the catalogue import tests read, with openpyxl, so
the reader is proven on files it did not write itself.

Run from this folder: python3 make_workbooks.py (needs python3-openpyxl).
The .xlsx files are committed: the tests do not need openpyxl.
"""

import io
import re
import zipfile

from openpyxl import Workbook


def catalogue_tiers(path):
    wb = Workbook()
    ws = wb.active
    ws.title = "Catalogue"
    ws.append(["Type", "Désignation", "Famille", "Prix de vente", "Prix d'achat", "Devise", "TVA %", "Stock",
               "EAN", "Référence", "Actif"])
    # Prices and quantities as numbers, a 13-digit barcode as a number.
    ws.append(["Produit", "Clé USB 32 Go", "Stockage", 12.5, 8, "USD", None, 40, 5901234123457, "USB-32", "Oui"])
    ws.append([])  # row 3 stays empty
    # A 20-digit barcode kept as text: no spreadsheet number holds it.
    ws.append(["Service", "Maintenance annuelle", "Prestations", 150, None, "USD", 16, None,
               "12345678901234567890", None, "Oui"])
    ws.append(["Produit", "Câble HDMI 2 m", "Câbles", 1500, 900, "CDF", 0, 3, 4006381333931, "HDMI-2", "Non"])
    notes = wb.create_sheet("Mode d'emploi")
    notes.append(["Nom", "Prix de vente", "Catégorie"])
    notes.append(["Ne pas importer", 1, "Notes"])
    wb.save(path)
    shared_strings(path, "Catalogue", keep_inline="J5")


def codes_longs(path):
    wb = Workbook()
    ws = wb.active
    ws.title = "Codes"
    ws.append(["Nom", "Code-barres", "Prix"])
    # Whole numbers of 12 to 16 digits stored as numbers (openpyxl writes
    # longer ones as floats with an exponent), 17 to 20 digits as text.
    for digits in range(12, 21):
        code = "9" + "87654321098765432109"[: digits - 1]
        ws.append(["Article %d" % digits, int(code) if digits <= 16 else code, digits])
    wb.save(path)


def shared_strings(path, sheet_title, keep_inline):
    """openpyxl writes every text inline; most programs keep texts in the
    shared strings part. Moves the sheet's texts there, all but the cell
    `keep_inline`."""
    with zipfile.ZipFile(path) as z:
        parts = {name: z.read(name) for name in z.namelist()}
    workbook = parts["xl/workbook.xml"].decode()
    index = [m.group(1) for m in re.finditer(r'<sheet [^>]*name="([^"]*)"', workbook)].index(sheet_title)
    sheet_name = "xl/worksheets/sheet%d.xml" % (index + 1)
    strings = []

    def to_shared(match):
        if match.group(1) == keep_inline:
            return match.group(0)
        strings.append(match.group(3))
        return '<c r="%s"%s t="s"><v>%d</v></c>' % (match.group(1), match.group(2), len(strings) - 1)

    sheet = re.sub(r'<c r="([A-Z]+\d+)"([^>]*?) t="inlineStr"><is>(.*?)</is></c>', to_shared,
                   parts[sheet_name].decode())
    parts[sheet_name] = sheet.encode()
    parts["xl/sharedStrings.xml"] = (
        '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="%d" uniqueCount="%d">'
        % (len(strings), len(strings)) + "".join("<si>%s</si>" % s for s in strings) + "</sst>").encode()
    rels = parts["xl/_rels/workbook.xml.rels"].decode()
    parts["xl/_rels/workbook.xml.rels"] = rels.replace(
        "</Relationships>",
        '<Relationship Id="rIdStrings" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
        'sharedStrings" Target="sharedStrings.xml"/></Relationships>').encode()
    types = parts["[Content_Types].xml"].decode()
    parts["[Content_Types].xml"] = types.replace(
        "</Types>",
        '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.'
        'spreadsheetml.sharedStrings+xml"/></Types>').encode()
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in parts.items():
            z.writestr(name, data)
    with open(path, "wb") as f:
        f.write(out.getvalue())


if __name__ == "__main__":
    catalogue_tiers("catalogue_tiers.xlsx")
    codes_longs("codes_longs.xlsx")
