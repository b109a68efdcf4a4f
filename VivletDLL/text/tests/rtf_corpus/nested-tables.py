#!/usr/bin/env python3
# nested-tables.py: writes nested-tables-2.html, -3 and -4, tables nested 2, 3 and 4 deep. In each
# table but the deepest, the first row's first cell holds a paragraph, a table one deeper and a
# paragraph; the last row's last cell a paragraph, a table, a paragraph, another table and a
# paragraph. Each cell's text names its place: "ta1-b2x-a1" is cell a1 of the first table in cell
# b2 of the table in cell a1 of the outer table.


def table(path, depth, deepest):
    rows = []
    for r in (1, 2):
        cells = []
        for c in "ab":
            name = f"{path}{c}{r}"
            if depth < deepest and (r, c) == (1, "a"):
                cells.append(f"<td><p>{name}before</p>{table(name + '-', depth + 1, deepest)}<p>{name}after</p></td>")
            elif depth < deepest and (r, c) == (2, "b"):
                cells.append(f"<td><p>{name}before</p>{table(name + 'x-', depth + 1, deepest)}<p>{name}mid</p>"
                             f"{table(name + 'y-', depth + 1, deepest)}<p>{name}after</p></td>")
            else:
                cells.append(f"<td>{name}</td>")
        rows.append("<tr>" + "".join(cells) + "</tr>")
    return "<table border=1>" + "".join(rows) + "</table>"


for deepest in (2, 3, 4):
    with open(f"nested-tables-{deepest}.html", "w") as f:
        f.write(f"<html><body><p>Start</p>{table('t', 1, deepest)}<p>End</p></body></html>\n")
