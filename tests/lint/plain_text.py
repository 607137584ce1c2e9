#!/usr/bin/env python3
"""Text from outside (tags, file and folder names, collection titles, peers' names) must never
be read as markup: a Text or Label in the default automatic format renders a tag such as
<h1> and fetches <img> sources from the network. Whether a binding can carry outside text is
not something a linter can know, so the rule is strict: every Text and Label sets its
textFormat, unless its text is a string literal. Tool tips and dialog titles are drawn by the
style (app/style), which must show them as plain text.

Usage: plain_text.py SOURCE_ROOT"""

import pathlib
import re
import sys
import tempfile

# Elements that lay their text out as rich text unless told otherwise.
TEXT_TYPES = {"Text", "Label"}

# A literal text: one quoted string, optionally wrapped in qsTr().
LITERAL = re.compile(r'^(qsTr\()?\s*("([^"\\]|\\.)*"|\'([^\'\\]|\\.)*\')\s*\)?\s*;?\s*$')


def strip_comments_and_strings(source):
    """Returns the source with comments removed and string contents replaced by spaces, so that
    braces and colons inside them do not count; line breaks are kept for line numbers."""
    out = []
    i, n = 0, len(source)
    while i < n:
        c = source[i]
        if source.startswith("//", i):
            end = source.find("\n", i)
            end = n if end < 0 else end
            out.append(" " * (end - i))
            i = end
        elif source.startswith("/*", i):
            end = source.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append("".join(ch if ch == "\n" else " " for ch in source[i:end]))
            i = end
        elif c in "\"'`":
            j = i + 1
            while j < n and source[j] != c:
                j += 2 if source[j] == "\\" else 1
            out.append(c + "".join(ch if ch == "\n" else "x" for ch in source[i + 1:j]) + c[:j < n])
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


OBJECT = re.compile(r"(?<![\w.])((?:[A-Za-z_]\w*\.)*)([A-Z]\w*)\s*\{")


def objects(masked):
    """Yields (type, start, body_start, body_end) for every object declaration."""
    stack = []
    opens = {}
    for m in OBJECT.finditer(masked):
        opens[m.end() - 1] = (m.group(2), m.start())
    depth_objects = []
    for i, c in enumerate(masked):
        if c == "{":
            stack.append(i)
        elif c == "}" and stack:
            start = stack.pop()
            if start in opens:
                type_name, decl = opens[start]
                depth_objects.append((type_name, decl, start + 1, i))
    return depth_objects


def own_assignments(masked, original, body_start, body_end):
    """The property assignments written directly in an object's body (not in nested objects
    or functions), as {name: original value text}."""
    found = {}
    depth = 0
    i = body_start
    line_start = True
    while i < body_end:
        c = masked[i]
        if c in "{[(":
            depth += 1
        elif c in "}])":
            depth -= 1
        elif c == "\n" or c == ";":
            line_start = True
        elif depth == 0 and line_start and not c.isspace():
            m = re.compile(r"([A-Za-z_][\w.]*)\s*:(?!:)").match(masked, i)
            if m:
                value_end = value_extent(masked, m.end(), body_end)
                found[m.group(1)] = original[m.end():value_end].strip()
                i = value_end
                continue
            line_start = False
        i += 1
    return found


def value_extent(masked, start, limit):
    """Where a property's value ends: at the end of its line, unless brackets stay open."""
    depth = 0
    i = start
    while i < limit:
        c = masked[i]
        if c in "{[(":
            depth += 1
        elif c in "}])":
            if depth == 0:
                return i
            depth -= 1
        elif (c == "\n" or c == ";") and depth == 0:
            # A value continues on the next line when this one ends with an operator.
            if not re.search(r"[+\-*/?:&|,=(]\s*$", masked[start:i]):
                return i
        i += 1
    return limit


def check_file(path, root):
    problems = []
    original = path.read_text(encoding="utf-8")
    masked = strip_comments_and_strings(original)
    for type_name, decl, body_start, body_end in objects(masked):
        if type_name not in TEXT_TYPES:
            continue
        props = own_assignments(masked, original, body_start, body_end)
        if "textFormat" in props:
            continue
        text = props.get("text")
        if text is not None and LITERAL.match(text):
            continue
        line = original.count("\n", 0, decl) + 1
        problems.append(f"{path.relative_to(root)}:{line}: {type_name} without textFormat "
                        f"shows {'a bound text' if text is not None else 'a text set elsewhere'}")
    return problems


def check_style(root):
    """The style draws tool tips and dialog titles: they must be plain text too."""
    problems = []
    tooltip = root / "app/style/ToolTip.qml"
    if not tooltip.exists() or "Text.PlainText" not in tooltip.read_text(encoding="utf-8"):
        problems.append("app/style/ToolTip.qml must draw tool tips as Text.PlainText")
    dialog = root / "app/style/Dialog.qml"
    if not dialog.exists() or "Text.PlainText" not in dialog.read_text(encoding="utf-8"):
        problems.append("app/style/Dialog.qml must draw dialog titles as Text.PlainText")
    qmldir = (root / "app/style/qmldir").read_text(encoding="utf-8")
    if not re.search(r"^ToolTip\s", qmldir, re.M):
        problems.append("app/style/qmldir must register ToolTip.qml")
    return problems


# The checker's own cases: (QML, number of problems it must report). A checker that stops
# seeing elements would pass every file, so it proves itself first.
SELF_CASES = [
    ('Text { text: "Play" }', 0),
    ('Label { text: qsTr("Play") }', 0),
    ('Text { text: row.title }', 1),
    ('Text { text: row.title; textFormat: Text.PlainText }', 0),
    ('Item {\n    Label {\n        text: a\n            + b\n    }\n}', 1),
    ('Item { T.Label { text: "a" + b } }', 1),
    ('Text {\n    font.bold: true\n}', 1),
    ('Text {\n    // textFormat: Text.PlainText\n    text: x\n}', 1),
    ('Text {\n    text: "{ textFormat: Text.PlainText }" + x\n}', 1),
    ('Text { text: x; Item { textFormat: Text.PlainText } }', 1),
    ('Item { property string s: "Text { text: x }" }', 0),
    ('Text {\n    text: x\n    Behavior on opacity { NumberAnimation {} }\n    textFormat: Text.PlainText\n}', 0),
]


def self_test(tmp):
    failures = []
    for source, expected in SELF_CASES:
        path = tmp / "Case.qml"
        path.write_text(source, encoding="utf-8")
        found = check_file(path, tmp)
        if len(found) != expected:
            failures.append(f"checker self-test: {source!r} gave {len(found)} problems, "
                            f"expected {expected}")
    return failures


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    with tempfile.TemporaryDirectory() as tmp:
        problems = self_test(pathlib.Path(tmp))
    for path in sorted((root / "app").rglob("*.qml")):
        problems += check_file(path, root)
    problems += check_style(root)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
