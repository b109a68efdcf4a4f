#!/usr/bin/env python3
# Writes report.fodt: a long word-processor document of seeded random paragraphs in the writer's
# default body face, with headings, runs in other faces, sizes, bold, italic, colours, tabs, bullets
# and links, which the writer turns into a 1 MB RTF file (see generate).
import random
import sys

random.seed(89)
words = ("the of and to in is that for it as was with be by on not he this are or his from at which but "
         "have an they you were her she there been one all we their has would when if so no will more can "
         "report figure value measure quarter summary shipment invoice paragraph margin gallery picture "
         "photograph album exposure aperture shutter contrast saturation highlight shadow lens focus").split()
faces = ["Liberation Sans", "Liberation Mono", "DejaVu Serif", "DejaVu Sans"]
sizes = ["9pt", "10pt", "11pt", "14pt", "18pt"]
colours = ["#c00000", "#0070c0", "#00803c", "#7030a0"]


def sentence():
    n = random.randint(6, 22)
    s = " ".join(random.choice(words) for _ in range(n))
    return s[0].upper() + s[1:] + random.choice([".", ".", ".", ";", ":", "?"])


def run():
    text = sentence()
    kind = random.randrange(14)
    if kind == 0:
        return '<text:span text:style-name="B">%s</text:span>' % text
    if kind == 1:
        return '<text:span text:style-name="I">%s</text:span>' % text
    if kind == 2:
        return '<text:span text:style-name="F%d">%s</text:span>' % (random.randrange(len(faces)), text)
    if kind == 3:
        return '<text:span text:style-name="S%d">%s</text:span>' % (random.randrange(len(sizes)), text)
    if kind == 4:
        return '<text:span text:style-name="C%d">%s</text:span>' % (random.randrange(len(colours)), text)
    if kind == 5:
        return '<text:a xlink:type="simple" xlink:href="http://example.org/%d">%s</text:a>' % (random.randrange(999), text)
    if kind == 6:
        return text + "<text:tab/>"
    return text


out = []
out.append('''<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:font-face-decls>
  <style:font-face style:name="Liberation Serif" svg:font-family="'Liberation Serif'" style:font-family-generic="roman" style:font-pitch="variable"/>
''')
for f in faces:
    out.append('  <style:font-face style:name="%s" svg:font-family="\'%s\'"/>\n' % (f, f))
out.append(''' </office:font-face-decls>
 <office:styles>
  <style:default-style style:family="paragraph">
   <style:text-properties style:font-name="Liberation Serif" fo:font-size="12pt" fo:language="en" fo:country="US"/>
  </style:default-style>
  <style:style style:name="Standard" style:family="paragraph" style:class="text"/>
  <style:style style:name="Heading" style:family="paragraph" style:parent-style-name="Standard">
   <style:paragraph-properties fo:margin-top="0.4cm" fo:margin-bottom="0.2cm"/>
   <style:text-properties fo:font-size="16pt" fo:font-weight="bold"/>
  </style:style>
 </office:styles>
 <office:automatic-styles>
  <style:style style:name="J" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:text-align="justify"/></style:style>
  <style:style style:name="R" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:text-align="end"/></style:style>
  <style:style style:name="M" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:text-align="center"/></style:style>
  <style:style style:name="N" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:margin-left="1cm" fo:text-indent="0.5cm"/></style:style>
  <style:style style:name="B" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
  <style:style style:name="I" style:family="text"><style:text-properties fo:font-style="italic"/></style:style>
''')
for i, f in enumerate(faces):
    out.append('  <style:style style:name="F%d" style:family="text"><style:text-properties style:font-name="%s"/></style:style>\n' % (i, f))
for i, s in enumerate(sizes):
    out.append('  <style:style style:name="S%d" style:family="text"><style:text-properties fo:font-size="%s"/></style:style>\n' % (i, s))
for i, c in enumerate(colours):
    out.append('  <style:style style:name="C%d" style:family="text"><style:text-properties fo:color="%s"/></style:style>\n' % (i, c))
out.append(''' </office:automatic-styles>
 <office:body>
  <office:text>
''')
paragraphs = int(sys.argv[1]) if len(sys.argv) > 1 else 2000
for p in range(paragraphs):
    if p % 40 == 0:
        out.append('   <text:h text:style-name="Heading" text:outline-level="1">Part %d: %s</text:h>\n' % (p // 40 + 1, sentence()))
    elif p % 17 == 5:
        out.append('   <text:list><text:list-item><text:p text:style-name="Standard">%s</text:p></text:list-item>'
                   '<text:list-item><text:p text:style-name="Standard">%s</text:p></text:list-item></text:list>\n' % (run(), run()))
    else:
        style = random.choice(["Standard", "Standard", "J", "J", "R", "M", "N"])
        out.append('   <text:p text:style-name="%s">%s</text:p>\n' % (style, " ".join(run() for _ in range(random.randint(1, 5)))))
out.append('''  </office:text>
 </office:body>
</office:document>
''')
with open("report.fodt", "w", encoding="utf-8") as f:
    f.write("".join(out))
