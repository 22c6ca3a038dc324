# Reads a station file as Python's configparser does (names keep their case)
# and prints one line per section: the section name, then its keys in order,
# then the value of "Typ" without the ini writer's quotes.
import configparser
import sys

parser = configparser.RawConfigParser()
parser.optionxform = str
parser.read(sys.argv[1], encoding="latin-1")
for section in parser.sections():
    keys = list(parser[section].keys())
    typ = parser[section].get("Typ", "").strip('"')
    print(section, ",".join(keys), typ)
