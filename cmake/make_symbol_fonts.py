#!/usr/bin/env python3
"""Makes static instances of a variable Material Symbols font: one per fill and weight asked.

  make_symbol_fonts.py SOURCE.woff2 OUT.ttf FILL WEIGHT [OUT.ttf FILL WEIGHT ...]

Grade 0 and optical size 24 throughout. The instances are plain TrueType files, so that the
font loader needs no WOFF2 support, and each gets its own family name ("<family> Fill<F>
W<weight>") so that several can be loaded side by side.
"""
import sys

from fontTools.ttLib import TTFont
from fontTools.varLib import instancer


def make(source, out, fill, weight):
    font = TTFont(source)
    axes = {a.axisTag: (a.minValue, a.maxValue) for a in font["fvar"].axes}
    location = {"FILL": fill, "wght": weight, "GRAD": 0, "opsz": 24}
    location = {k: v for k, v in location.items() if k in axes}
    static = instancer.instantiateVariableFont(font, location)
    static.flavor = None
    family = static["name"].getDebugName(1) or "Material Symbols"
    name = f"{family} Fill{fill} W{weight}"
    for record in static["name"].names:
        if record.nameID in (1, 4, 16):
            record.string = name
        elif record.nameID == 6:
            record.string = name.replace(" ", "")
        elif record.nameID in (2, 17):
            record.string = "Regular"
    static.save(out)


def main(argv):
    if len(argv) < 5 or (len(argv) - 2) % 3 != 0:
        sys.exit(__doc__)
    source = argv[1]
    for i in range(2, len(argv), 3):
        make(source, argv[i], int(argv[i + 1]), int(argv[i + 2]))


if __name__ == "__main__":
    main(sys.argv)
