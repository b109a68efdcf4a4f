#!/usr/bin/python3
# html_tree.py FILE.html: parses the page with html5lib in strict mode. On a parse error prints
# "parse error: ..." and exits 1; otherwise prints each element in document order, one a line:
# its tag, its attributes sorted by name as name="value" (values JSON-quoted), and for style and
# script elements their text as #text="...".
import json
import sys

import html5lib
from html5lib.html5parser import ParseError


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    parser = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False)
    try:
        document = parser.parse(data)
    except ParseError as error:
        print("parse error:", error, parser.errors[-1:] if parser.errors else "")
        return 1
    for element in document.iter():
        line = element.tag + "".join(" %s=%s" % (k, json.dumps(v)) for k, v in sorted(element.attrib.items()))
        if element.tag in ("style", "script"):
            line += " #text=" + json.dumps(element.text or "")
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
