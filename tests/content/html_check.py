#!/usr/bin/python3
"""Reads HTML the way a forgiving reader does, with Python's html.parser.

stdin:  JSON list of {"id", "html"}
stdout: JSON list of {"id", "problems": [text], "text": text content}, where
        a problem is an end tag for an element that is not open, or an
        element left open at the end; the text content leaves out the
        document title and shows a <br> as a line end. Elements may cross
        (<B><I></B></I>), as readers allow: each end tag closes the
        innermost open element of its name.
"""
import json
import sys
from html.parser import HTMLParser

VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param", "source", "track", "wbr"}


class Checker(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.open = []
        self.problems = []
        self.text = []

    def handle_starttag(self, tag, attrs):
        if tag == "br":  # a reader shows a line break
            self.text.append("\n")
        if tag not in VOID:
            self.open.append(tag)

    def handle_startendtag(self, tag, attrs):
        pass

    def handle_endtag(self, tag):
        if tag in VOID:
            return
        if tag not in self.open:
            self.problems.append("</%s> while open: %s" % (tag, " ".join(self.open)))
            return
        del self.open[len(self.open) - 1 - self.open[::-1].index(tag)]

    def handle_data(self, data):
        if "title" not in self.open:
            self.text.append(data)


def main():
    out = []
    for case in json.load(sys.stdin):
        checker = Checker()
        checker.feed(case["html"])
        checker.close()
        problems = checker.problems + ["left open: " + t for t in checker.open]
        out.append({"id": case["id"], "problems": problems, "text": "".join(checker.text)})
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main()
