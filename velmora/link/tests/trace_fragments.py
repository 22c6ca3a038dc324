# Random reply texts for the trace's rendering, one per line in hex: pieces
# of well-formed and broken XML (tags, attributes, references, comments,
# CDATA, processing instructions, declarations, stray markup, bytes that
# are no UTF-8) put together at random.
import random
import sys

PIECES = [
    "<a>", "</a>", "<b x=\"1\">", "</b>", "<c/>", "<d y='2' z=\"3\"/>", "text", " ", "\r\n", "\t",
    "&amp;", "&lt;", "&#65;", "&#x41;", "&#0;", "&bogus;", "&", "<", ">", "]]>", "]]", "--",
    "<!-- c -->", "<!-- a -- b -->", "<!---->", "<![CDATA[x]]>", "<![CDATA[", "<?pi data?>", "<?xml version=\"1.0\"?>",
    "<?XML x?>", "<!DOCTYPE a>", "<e x=\"<\"/>", "<f x=1/>", "<g x=\"1\"x=\"2\"/>", "<p:h/>", "<1i/>",
    "\x00", "\x01", "\x1f", "\x7f", "\xc3\xa4", "\xe2\x82\xac", "\xed\xa0\x80", "\xef\xbf\xbe", "\xf0\x9f\x98\x80",
    "\xc0\xaf", "\xff", "\x80", "\xf5\x80\x80\x80", "<secret>s</secret>", "<new_secret/>",
]

rng = random.Random(int(sys.argv[1]))
for _ in range(int(sys.argv[2])):
    text = "".join(rng.choice(PIECES) for _ in range(rng.randint(0, 12)))
    if rng.random() < 0.3:
        text = "<?xml version=\"1.0\"?>" + text
    if rng.random() < 0.3:
        text = "<r>" + text + "</r>" + rng.choice(["", "\x00", "\x01\x02 tail", "<x/>"])
    print(text.encode("latin-1").hex())
