#!/usr/bin/python3
"""The grouped list of the report benchmark drawn with ReportLab's plain canvas, for comparison.

The same records as the engine's benchmark table (customers of 52 items, six detail columns
with pictures), the same bands in the same sizes on Letter paper with half-inch margins: page
header with title, date and "Page N of M", a group header and a footer with count and sum per
customer, a page footer line, a report total. A canvas cannot know M before the end, so the
report is drawn twice: once to count the pages, once into the file.

usage: reportlab_canvas.py RECORDS OUT.pdf
"""
import datetime
import io
import sys

from reportlab.lib.pagesizes import letter
from reportlab.pdfgen import canvas

PX = 72.0 / 96.0  # the report's 96-pixel inch in points
LEFT = 36.0
TOP = 36.0
BODY = (11 * 96 - 96) * PX  # the print area's height


def records(n):
    for i in range(n):
        yield ("C%d" % (100000 + i // 52), "I%d" % i,
               datetime.date(2024, i % 12 + 1, i % 28 + 1), i % 17 + 1, 1.25 * (i % 400),
               i % 3 == 0)


def money(v, width):
    return ("{:,.2f}".format(v)).rjust(width)


def draw(c, n, pages):
    height = letter[1]
    state = {"page": 0, "y": 0.0}
    today = datetime.date.today().strftime("%m/%d/%y")

    def text(x, y, s, font="Helvetica", size=10, right=None):
        c.setFont(font, size)
        if right is None:
            c.drawString(LEFT + x * PX, height - (TOP + y * PX) - size, s)
        else:
            c.drawRightString(LEFT + right * PX, height - (TOP + y * PX) - size, s)

    def page_footer():
        y = BODY / PX - 25 + 2
        c.line(LEFT, height - (TOP + y * PX), LEFT + 700 * PX, height - (TOP + y * PX))

    def new_page():
        if state["page"]:
            page_footer()
            c.showPage()
        state["page"] += 1
        text(0, 5, "Order list")
        text(320, 5, today)
        text(500, 5, "Page %d of %d" % (state["page"], pages))
        state["y"] = 30.0

    def band(h):
        if state["y"] + h > BODY / PX - 25:
            new_page()
        y = state["y"]
        state["y"] += h
        return y

    new_page()
    cust, count, qty, total = None, 0, 0, 0
    for r in records(n):
        if r[0] != cust:
            if cust is not None:
                y = band(25)
                text(20, y + 2, "Items %d sum %d" % (count, qty))
            cust, count, qty = r[0], 0, 0
            y = band(25)
            text(0, y + 2, "Customer " + cust, font="Helvetica-Bold")
        count += 1
        qty += r[3]
        total += r[3]
        y = band(18)
        text(20, y, r[1])
        text(130, y, r[2].strftime("%m/%d/%y"))
        text(0, y, str(r[3]).rjust(4), right=290)
        text(0, y, money(r[4], 10), right=400)
        text(0, y, money(r[3] * r[4], 12), right=530)
        text(540, y, "yes" if r[5] else "no")
    if cust is not None:
        y = band(25)
        text(20, y + 2, "Items %d sum %d" % (count, qty))
    y = band(25)
    text(20, y + 2, "Total %d" % total)
    page_footer()
    c.showPage()
    return state["page"]


def main():
    n = int(sys.argv[1])
    out = sys.argv[2]
    pages = draw(canvas.Canvas(io.BytesIO(), pagesize=letter), n, 0)
    c = canvas.Canvas(out, pagesize=letter)
    draw(c, n, pages)
    c.save()
    print(pages)


if __name__ == "__main__":
    main()
