#!/usr/bin/env python3
"""Makes the library's resources for both builds from the one source in resources/.

    gen_resources.py SOURCE_DIR OUT_DIR [VERSION]
    gen_resources.py --sources SOURCE_DIR        (or --check-sources)

Checks the rows of systems.def (string ids in strings.txt, the WORD rows'
systems, reads, axis rules, areas and EPSG codes). With --sources, writes
the generated files kept in the source tree: python/vostrel/_systems_table.py
and the SYSTEMS section of docs/vostrel.1 (--check-sources fails when they
are not current). Otherwise writes
into OUT_DIR:
  square.bin           the "SQUARE" RCDATA resource: 7-byte records, little-endian
  vostrel.rc           the Win32 resource script (UTF-8, code page 65001): the
                       squares, the string table, the dialog templates of
                       dialog.txt, the icon "CLIP" (clip.ico) and, given
                       VERSION, the version resource (version.txt)
  resources_data.cpp   the POSIX build's compiled-in resources: the same square
                       bytes, the string table and the dialog templates' control
                       tables with their texts as Windows-1250 bytes, the ANSI
                       text a Central European Windows hands out
  cp1250.inc           the Windows-1250 code page (bytes 0x80-0xFF to UTF-16),
                       used by the configuration store to turn Unicode text
                       into the 8-bit text an ANSI reader gets
  dialog_ids.h         the named control ids of dialog.txt and the control
                       group of each coordinate system
  string_ids.h         the ids of the strings that strings.txt names
                       (kString...) rather than numbers
  vostrel.map          the POSIX linker's version script: the names of
                       vostrel.def global, everything else local
  vostrel_import.def   vostrel.def with the decorated __stdcall names at their
                       ordinals, from which dlltool makes the Win32 import
                       library
Only files whose content changes are rewritten.
"""
import os
import re
import struct
import sys


def read_lines(path):
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            yield number, line


def read_squares(path):
    squares = []
    for number, line in read_lines(path):
        name, east, north = line.split()
        if len(name) != 2 or not name.isupper():
            sys.exit(f"{path}:{number}: a square name is two capital letters")
        squares.append((name, int(east), int(north)))
    return squares


# Strings named instead of numbered take their ids from here up, in file
# order (string_ids.h gives the names); the numbered ids are the library's
# own, which hosts may load by number.
NAMED_STRING_BASE = 1060


def read_strings(path, names=None):
    """The string table as (id, text) pairs. A line's key is its id, or a
    name kString...; named strings take the free ids from NAMED_STRING_BASE
    up in file order, and `names` (a dict) receives their ids."""
    strings, named = [], []
    for number, line in read_lines(path):
        ident, sep, text = line.partition("\t")
        if not sep:
            sys.exit(f"{path}:{number}: expected an id or a name, a tab and the text")
        if ident.isdigit():
            strings.append((int(ident), text))
        elif ident.startswith("kString") and ident.isidentifier():
            named.append((ident, text))
        else:
            sys.exit(f"{path}:{number}: a string's key is a number or a name kString...")
    ids = [i for i, _ in strings]
    if len(ids) != len(set(ids)):
        sys.exit(f"{path}: duplicate string id")
    if len({n for n, _ in named}) != len(named):
        sys.exit(f"{path}: duplicate string name")
    used, next_id = set(ids), NAMED_STRING_BASE
    for name, text in named:
        while next_id in used:
            next_id += 1
        strings.append((next_id, text))
        used.add(next_id)
        if names is not None:
            names[name] = next_id
    return strings


def string_ids_header(names):
    """string_ids.h: the ids of the named strings of strings.txt."""
    lines = ["// Generated from resources/strings.txt by gen_resources.py: do not edit.",
             "// The ids of the strings that strings.txt names rather than numbers.",
             "#ifndef VOSTREL_STRING_IDS_H", "#define VOSTREL_STRING_IDS_H", "", "#include <stdint.h>", ""]
    lines += [f"const uint32_t {name} = {ident};" for name, ident in names.items()]
    lines += ["", "#endif  // VOSTREL_STRING_IDS_H"]
    return "\n".join(lines) + "\n"


# The string ids that a row of systems.def names, by its form: the first bare
# format and those after it, each with its labelled twin (bare id + 20).
FORM_FORMATS = {"kFormNone": 0, "kFormIntegers": 2, "kFormDegrees": 4, "kFormDecimal": 0, "kFormText": 1}
LABELLED_OFFSET = 20
SYSTEM_COLUMNS = ["code", "word", "relation", "kind", "via", "then", "name", "model", "form", "format", "x0", "x1",
                  "y0", "y1", "area", "axes", "show"]
WORD_COLUMNS = ["word", "system", "name", "read", "axes", "epsg", "epsg_axes", "epsg_note", "english", "line"]
READS = ("kReadNumbers", "kReadAngles", "kReadDecimal", "kReadGridReference")


def row_arguments(text, path, number):
    """The arguments of one SYSTEM(...) or WORD(...) row: C string literals
    (adjacent ones joined), identifiers and numbers, as Python values."""
    args, current, i = [], None, 0
    while i < len(text):
        c = text[i]
        if c in " \t\n":
            i += 1
        elif c == '"':
            j, chunk = i + 1, []
            while text[j] != '"':
                if text[j] == "\\":
                    j += 1
                chunk.append(text[j])
                j += 1
            current = (current or "") + "".join(chunk)
            i = j + 1
        elif c == ",":
            args.append(current)
            current, i = None, i + 1
        elif text.startswith("//", i):
            i = text.index("\n", i) if "\n" in text[i:] else len(text)
        else:
            j = i
            while j < len(text) and text[j] not in ', \t\n"':
                j += 1
            token = text[i:j]
            number_like = token.lstrip("-").isdigit() and token.count("-") <= 1
            current = None if token == "nullptr" else int(token) if number_like else token
            i = j
    args.append(current)
    return args


def read_systems(path):
    """The SYSTEM and WORD rows of systems.def, as dicts of their columns."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    systems, words = [], []
    for kind, columns, rows in (("SYSTEM(", SYSTEM_COLUMNS, systems), ("WORD(", WORD_COLUMNS, words)):
        start = 0
        while True:
            at = text.find("\n" + kind, start)
            if at < 0:
                break
            number = text.count("\n", 0, at) + 2
            end, depth, j = None, 0, at + 1 + len(kind)
            in_string = False
            while end is None:
                c = text[j]
                if in_string:
                    in_string = c != '"' or text[j - 1] == "\\"
                elif c == '"':
                    in_string = True
                elif c == "(":
                    depth += 1
                elif c == ")":
                    if depth == 0:
                        end = j
                    depth -= 1
                j += 1
            args = row_arguments(text[at + 1 + len(kind):end], path, number)
            if len(args) != len(columns):
                sys.exit(f"{path}:{number}: expected the {len(columns)} columns of a {kind[:-1]} row")
            row = dict(zip(columns, args))
            row["line_number"] = number
            rows.append(row)
            start = end
    if not systems:
        sys.exit(f"{path}: no system rows")
    return systems, words


def parse_axes(rule, path, number):
    """An axis rule ("x -y") as two signed axis numbers (x 1, y 2)."""
    parts = rule.split()
    values = [(-1 if p.startswith("-") else 1) * {"x": 1, "y": 2}.get(p.lstrip("-"), 0) for p in parts]
    if len(values) != 2 or 0 in values or abs(values[0]) == abs(values[1]):
        sys.exit(f"{path}:{number}: the axis rule '{rule}' is not two of x, y, -x, -y")
    return values


def check_systems(path, strings, string_names=None):
    """Checks the rows of systems.def: every string id they name is in the
    string table, the WORD rows name known systems, reads, axis rules, areas
    and EPSG codes (each code on one row). Returns the rows."""
    known = {i for i, _ in strings}
    string_names = string_names or {}
    systems, words = read_systems(path)
    codes = {}
    for row in systems:
        number = row["line_number"]
        if row["form"] not in FORM_FORMATS:
            sys.exit(f"{path}:{number}: unknown form {row['form']}")
        wanted = [row["name"]] + ([row["model"]] if row["model"] else [])
        for k in range(FORM_FORMATS[row["form"]]):
            wanted += [row["format"] + k, row["format"] + k + LABELLED_OFFSET]
        for ident in wanted:
            if ident not in known:
                sys.exit(f"{path}:{number}: string {ident} is not in strings.txt")
        if (row["area"] is None) != (row["x0"] == row["x1"] == row["y0"] == row["y1"] == 0):
            sys.exit(f"{path}:{number}: a system has both an area's bounds and its text, or neither")
        codes[row["code"]] = row
    seen_epsg, seen_words = set(), set()
    for row in words:
        number = row["line_number"]
        if row["system"] not in codes:
            sys.exit(f"{path}:{number}: {row['system']} has no SYSTEM row")
        if isinstance(row["name"], str):
            if row["name"] not in string_names:
                sys.exit(f"{path}:{number}: no string is named {row['name']} in strings.txt")
        elif row["name"] and row["name"] not in known:
            sys.exit(f"{path}:{number}: string {row['name']} is not in strings.txt")
        if row["read"] not in READS:
            sys.exit(f"{path}:{number}: unknown read {row['read']}")
        if row["word"].upper() in seen_words:
            sys.exit(f"{path}:{number}: the word {row['word']} is on two rows")
        seen_words.add(row["word"].upper())
        row["axes_rule"] = parse_axes(row["axes"], path, number)
        row["epsg_rule"] = parse_axes(row["epsg_axes"], path, number)
        row["epsg_codes"] = [int(c) for c in row["epsg"].split()]
        for code in row["epsg_codes"]:
            if code in seen_epsg:
                sys.exit(f"{path}:{number}: EPSG:{code} is on two rows")
            seen_epsg.add(code)
        system = codes[row["system"]]
        row["code_value"] = list(codes).index(row["system"])
        row["own_word"] = system["word"] == row["word"]
    return systems, words


PYTHON_TABLE_HEAD = '''"""The systems table of the package: the WORD rows of resources/systems.def.

Generated by resources/gen_resources.py --sources: do not edit. A test checks
that it is current. The codes of the relation words are checked against the
library itself when the package first loads it.
"""
# (word, system code, relation system code, kind, axes, epsg codes, epsg axes, epsg note, english, line)
# kind: "int", "degrees" or "text"; axes: the first and second value as
# written, each the system's x (1) or y (2), negative when negated.
'''


def python_table(systems, words):
    """python/vostrel/_systems_table.py: one tuple per WORD row."""
    codes = {row["code"]: i for i, row in enumerate(systems)}
    kinds = {"kKindIntPair": "int", "kKindRealPair": "degrees", "kKindText": "text"}
    lines = [PYTHON_TABLE_HEAD, "WORDS = ("]
    for row in words:
        system = systems[codes[row["system"]]]
        via = system["via"]
        values = (row["word"], codes[row["system"]], via, kinds[system["kind"]], tuple(row["axes_rule"]),
                  tuple(row["epsg_codes"]), tuple(row["epsg_rule"]), row["epsg_note"], row["english"], row["line"])
        lines.append(f"    {values!r},")
    lines.append(")")
    lines.append("RELATION_WORDS = " + repr(tuple(r["word"] for r in systems if r["relation"])))
    lines.append("# The grids' areas by system code, in the library's pair: (x0, x1, y0, y1, the area as messages")
    lines.append("# state it); a pair outside them is no point of the grid.")
    lines.append("AREAS = {")
    for i, row in enumerate(systems):
        if row["area"] is not None:
            lines.append(f"    {i}: {(row['x0'], row['x1'], row['y0'], row['y1'], row['area'])!r},")
    lines.append("}")
    return "\n".join(lines) + "\n"


def roff_text(text):
    return text.replace("\\", "\\e").replace("-", "\\-").replace("'", "\\(aq")


MAN_BEGIN = ".\\\" The systems: generated from resources/systems.def by gen_resources.py --sources."
MAN_END = ".\\\" End of the generated systems."


def man_systems(words):
    """The SYSTEMS section of docs/vostrel.1: one tagged paragraph per word."""
    lines = [MAN_BEGIN, ".SH SYSTEMS",
             "The names that",
             ".B convert",
             "takes for",
             ".I FROM",
             "and",
             ".IR TO ,",
             "in any letter case, and the",
             ".B EPSG:\\fIcode\\fR",
             "names of the systems that EPSG names, in EPSG\\(aqs axis order and signs:"]
    for row in words:
        names = row["word"] + "".join(f", EPSG:{c}" for c in row["epsg_codes"])
        lines.append(".TP")
        lines.append(".B " + roff_text(names))
        lines.append(roff_text(row["english"][0].upper() + row["english"][1:]) + ".")
        lines.append("A line reads: " + roff_text(row["line"]) + ".")
        lines.append("EPSG: " + roff_text(row["epsg_note"]) + ".")
    lines.append(MAN_END)
    return lines


def write_sources(source, systems, words, check):
    """The generated files kept in the source tree: the Python package's table
    and the manual's SYSTEMS section. With check, only reports (status 1)
    those that are not current."""
    root = os.path.dirname(os.path.abspath(source))
    stale = []
    table_path = os.path.join(root, "python", "vostrel", "_systems_table.py")
    man_path = os.path.join(root, "docs", "vostrel.1")
    with open(man_path, encoding="utf-8") as f:
        man = f.read().split("\n")
    # The tag of each read form's paragraph in INPUT: the words that read so.
    for i, line in enumerate(man[:-1]):
        marker = re.fullmatch(r'\.\\" The words that read (\w+) \(generated\):', line)
        if marker:
            names = [w["word"] for w in words if w["read"] == marker.group(1)]
            if not names:
                sys.exit(f"{man_path}:{i + 1}: no word reads {marker.group(1)}")
            man[i + 1] = (".B " + names[0] if len(names) == 1
                          else ".BR " + ' ", " '.join(names))
    if MAN_BEGIN in man:
        first, last = man.index(MAN_BEGIN), man.index(MAN_END)
        man = man[:first] + man_systems(words) + man[last + 1:]
    else:
        at = man.index(".SH OPTIONS")
        man = man[:at] + man_systems(words) + man[at:]
    for path, content in ((table_path, python_table(systems, words)), (man_path, "\n".join(man))):
        old = open(path, encoding="utf-8").read() if os.path.exists(path) else None
        if old != content:
            stale.append(path)
            if not check:
                with open(path, "w", encoding="utf-8") as f:
                    f.write(content)
    if check and stale:
        sys.exit("not current (run resources/gen_resources.py --sources resources): " + ", ".join(stale))


def square_bytes(squares):
    return b"".join(name.encode("ascii") + b"\0" + struct.pack("<hh", e, n) for name, e, n in squares)


def c_bytes(data):
    return ", ".join(f"0x{b:02x}" for b in data)


def c_string(data):
    out = []
    for b in data:
        if 0x20 <= b < 0x7F and b not in (0x22, 0x5C, 0x3F):
            out.append(chr(b))
        else:
            out.append(f'\\{b:03o}')
    return '"' + "".join(out) + '"'


def rc_string(text):
    # windres reads C-style escapes; a double quote is written as two.
    return '"' + text.replace("\\", "\\\\").replace('"', '""') + '"'


# The predefined window classes of dialog controls, by the words of dialog.txt.
CLASS_ATOMS = {"button": 0x80, "edit": 0x81, "static": 0x82, "combobox": 0x85}
WS_VISIBLE = 0x10000000
WS_CHILD = 0x40000000


def read_quoted(path, number, text):
    if len(text) < 2 or text[0] != '"' or text[-1] != '"':
        sys.exit(f"{path}:{number}: a caption is written in double quotes")
    return text[1:-1]


def read_dialogs(path):
    """The templates of dialog.txt: a list of dicts with their controls in template order."""
    dialogs = []
    for number, line in read_lines(path):
        fields = line.split("\t")
        key = fields[0]
        if key == "dialog":
            dialogs.append({"name": fields[1], "controls": [], "groups": []})
            continue
        if not dialogs:
            sys.exit(f"{path}:{number}: expected a 'dialog' line first")
        dialog = dialogs[-1]
        if key == "style":
            dialog["style"] = int(fields[1], 16)
        elif key == "rect":
            dialog["rect"] = tuple(int(v) for v in fields[1].split(","))
        elif key == "caption":
            dialog["caption"] = read_quoted(path, number, fields[1])
        elif key == "font":
            dialog["font"] = (int(fields[1]), fields[2])
        elif key == "group":
            dialog["groups"].append({"system": int(fields[1]), "ids": []})
        elif key.isdigit():
            if len(fields) not in (8, 9) or fields[1] not in CLASS_ATOMS:
                sys.exit(f"{path}:{number}: expected id, class, style, x, y, width, height, caption and a name")
            control = {"id": int(fields[0]), "class": fields[1], "style": int(fields[2], 16),
                       "rect": tuple(int(v) for v in fields[3:7]),
                       "caption": read_quoted(path, number, fields[7]),
                       "name": fields[8] if len(fields) == 9 else None}
            if control["name"] is not None and not control["name"].isidentifier():
                sys.exit(f"{path}:{number}: a control name is an identifier")
            if dialog["groups"]:
                dialog["groups"][-1]["ids"].append(control["id"])
            if not control["style"] & WS_CHILD:
                sys.exit(f"{path}:{number}: a control is a child window")
            if control["class"] in ("edit", "combobox") and control["caption"]:
                sys.exit(f"{path}:{number}: an edit or combo box has no caption")
            dialog["controls"].append(control)
        else:
            sys.exit(f"{path}:{number}: unknown line '{key}'")
    for dialog in dialogs:
        for field in ("style", "rect", "caption", "font"):
            if field not in dialog:
                sys.exit(f"{path}: dialog {dialog['name']} has no {field}")
        ids = [c["id"] for c in dialog["controls"]]
        if len(ids) != len(set(ids)):
            sys.exit(f"{path}: dialog {dialog['name']} has a duplicate control id")
        systems = [g["system"] for g in dialog["groups"]]
        if len(systems) != len(set(systems)):
            sys.exit(f"{path}: dialog {dialog['name']} has two groups of one system")
    if sum(1 for d in dialogs if d["groups"]) > 1:
        sys.exit(f"{path}: control groups belong to one dialog, the go-to dialog")
    names = [c["name"] for d in dialogs for c in d["controls"] if c["name"]]
    if len(names) != len(set(names)):
        sys.exit(f"{path}: two controls have one name")
    return dialogs


def dialog_header(dialogs):
    """dialog_ids.h: the named control ids and each system's control group."""
    lines = ["// Generated from resources/dialog.txt by gen_resources.py: do not edit.",
             "// The control ids of the dialog templates, and the control group of each",
             "// coordinate system in the go-to dialog (its controls in template order).",
             "#ifndef VOSTREL_DIALOG_IDS_H", "#define VOSTREL_DIALOG_IDS_H", "",
             "#include <stddef.h>", "#include <stdint.h>", ""]
    for dialog in dialogs:
        lines.append(f"// {dialog['name']}")
        lines.append("enum : int {")
        lines += [f"    kId{c['name']} = {c['id']}," for c in dialog["controls"] if c["name"]]
        lines.append("};")
    lines += ["", "struct DialogControlGroup {", "    uint16_t system;  // the CoordSystem whose controls these are",
              "    const int* ids;", "    size_t count;",
              "    const int* edits;  // its edit controls, in template order", "    size_t editCount;",
              "    const int* radios;  // its radio buttons, in template order", "    size_t radioCount;",
              "};", ""]
    for dialog in dialogs:
        by_id = {c["id"]: c for c in dialog["controls"]}
        for group in dialog["groups"]:
            group["edits"] = [i for i in group["ids"] if by_id[i]["class"] == "edit"]
            group["radios"] = [i for i in group["ids"]
                               if by_id[i]["class"] == "button" and by_id[i]["style"] & 0xF == 0x9]
            for name in ("ids", "edits", "radios"):
                values = ", ".join(str(i) for i in group[name]) or "0"
                lines.append(f"const int kGroup{name.capitalize()}{group['system']}[] = {{{values}}};")
        lines.append("// In template order.")
        lines.append(f"const DialogControlGroup kControlGroups[] = {{")
        for group in dialog["groups"]:
            n = group["system"]
            lines.append(f"    {{{n}, kGroupIds{n}, {len(group['ids'])}, kGroupEdits{n}, {len(group['edits'])}, "
                         f"kGroupRadios{n}, {len(group['radios'])}}},")
        lines.append("};")
        lines.append(f"const size_t kControlGroupCount = {len(dialog['groups'])};")
    lines += ["", "#endif  // VOSTREL_DIALOG_IDS_H"]
    return lines


def read_exports(path):
    """The exports of vostrel.def: (name, decorated name, ordinal) in file order."""
    exports = []
    for number, line in read_lines(path):
        if line.startswith(";") or not line.startswith("  "):
            continue
        fields = line.split()
        name, sep, decorated = fields[0].partition("=")
        if not sep or len(fields) != 2 or not fields[1].startswith("@") or not decorated.startswith(name + "@"):
            sys.exit(f"{path}:{number}: expected Name=Name@N @ordinal")
        exports.append((name, decorated, int(fields[1][1:])))
    ordinals = [o for _, _, o in exports]
    if len(ordinals) != len(set(ordinals)):
        sys.exit(f"{path}: duplicate ordinal")
    return exports


def version_map(exports):
    """The POSIX linker's version script: exactly the exported names are global."""
    return "\n".join(["{", "  global:"] + [f"    {name};" for name, _, _ in exports] + ["  local: *;", "};", ""])


def import_def(exports):
    """The decorated __stdcall names at their ordinals, for dlltool's import library."""
    lines = ["; Decorated __stdcall names of vostrel.dll at their ordinals, for import libraries.",
             "LIBRARY vostrel.dll", "EXPORTS"]
    lines += [f"  {decorated} @{ordinal}" for _, decorated, ordinal in exports]
    return "\n".join(lines) + "\n"


def rc_control(control):
    """One control as the typed statement that stores its predefined class atom.

    windres ORs WS_CHILD | WS_VISIBLE into every control's style; a control
    that starts hidden is therefore written with "| NOT WS_VISIBLE", which
    gives exactly the style of the template."""
    style = control["style"]
    style_text = f"0x{style:08X}" if style & WS_VISIBLE else f"0x{style:08X} | NOT WS_VISIBLE"
    rect = ", ".join(str(v) for v in control["rect"])
    ident = control["id"]
    caption = rc_string(control["caption"])
    kind = control["class"]
    if kind == "button":
        statements = {0x0: "PUSHBUTTON", 0x1: "DEFPUSHBUTTON", 0x7: "GROUPBOX", 0x9: "AUTORADIOBUTTON"}
        statement = statements.get(style & 0xF)
        if statement is None:
            sys.exit(f"dialog.txt: button {ident}: no typed statement for its button style")
        return f"    {statement} {caption}, {ident}, {rect}, {style_text}"
    if kind == "static":
        if style & 0xF != 0:
            sys.exit(f"dialog.txt: static {ident}: only left-aligned text is written")
        return f"    LTEXT {caption}, {ident}, {rect}, {style_text}"
    if kind == "edit":
        return f"    EDITTEXT {ident}, {rect}, {style_text}"
    return f"    COMBOBOX {ident}, {rect}, {style_text}"


def rc_dialog(dialog):
    rect = ", ".join(str(v) for v in dialog["rect"])
    size, face = dialog["font"]
    lines = [f"{dialog['name']} DIALOG {rect}",
             f"STYLE 0x{dialog['style']:08X}",
             f"CAPTION {rc_string(dialog['caption'])}",
             f"FONT {size}, {rc_string(face)}",
             "BEGIN"]
    lines += [rc_control(c) for c in dialog["controls"]]
    lines.append("END")
    return lines


def cpp_dialogs(dialogs):
    lines = []
    for number, dialog in enumerate(dialogs):
        lines.append(f"static const ResourceControl kDialogControls{number}[] = {{")
        for c in dialog["controls"]:
            x, y, w, h = c["rect"]
            lines.append(f"    {{{c['id']}, 0x{CLASS_ATOMS[c['class']]:02x}, 0x{c['style']:08x}, {x}, {y}, {w}, {h}, "
                         f"{c_string(c['caption'].encode('cp1250'))}}},")
        lines.append("};")
    lines.append("")
    lines.append("const ResourceDialog kDialogResources[] = {")
    for number, dialog in enumerate(dialogs):
        x, y, w, h = dialog["rect"]
        size, face = dialog["font"]
        lines.append(f"    {{\"{dialog['name']}\", 0x{dialog['style']:08x}, {x}, {y}, {w}, {h}, "
                     f"{c_string(dialog['caption'].encode('cp1250'))}, {size}, {c_string(face.encode('cp1250'))}, "
                     f"kDialogControls{number}, {len(dialog['controls'])}}},")
    lines.append("};")
    lines.append(f"const uint32_t kDialogResourceCount = {len(dialogs)};")
    return lines


def rc_version_info(path, version):
    """The VERSIONINFO resource: the texts of version.txt and the file and product version.

    version is the project version, "major.minor.patch"; the numeric fields
    take it with a fourth part 0. A DLL with no debug build flag, for 32-bit
    Windows (VOS_NT_WINDOWS32, VFT_DLL), under the resource id 1
    (VS_VERSION_INFO) where GetFileVersionInfo looks."""
    parts = version.split(".")
    if not 1 <= len(parts) <= 4 or not all(p.isdigit() and int(p) < 0x10000 for p in parts):
        sys.exit(f"gen_resources.py: the version '{version}' is not up to four numbers below 65536")
    numbers = ", ".join((parts + ["0"] * 4)[:4])
    texts = []
    for number, line in read_lines(path):
        name, sep, text = line.partition("\t")
        if not sep or not name.isalnum() or not text:
            sys.exit(f"{path}:{number}: expected a name, a tab and the text")
        texts.append((name, text))
    texts += [("FileVersion", version), ("ProductVersion", version)]
    lines = ["1 VERSIONINFO",
             f"FILEVERSION {numbers}",
             f"PRODUCTVERSION {numbers}",
             "FILEFLAGSMASK 0x3F",
             "FILEFLAGS 0x0",
             "FILEOS 0x40004",
             "FILETYPE 0x2",
             "FILESUBTYPE 0x0",
             "BEGIN",
             '    BLOCK "StringFileInfo"',
             "    BEGIN",
             '        BLOCK "040904B0"',
             "        BEGIN"]
    lines += [f"            VALUE {rc_string(name)}, {rc_string(text)}" for name, text in texts]
    lines += ["        END",
              "    END",
              '    BLOCK "VarFileInfo"',
              "    BEGIN",
              '        VALUE "Translation", 0x409, 1200',
              "    END",
              "END"]
    return lines


def write_if_changed(path, content):
    mode = "wb" if isinstance(content, bytes) else "w"
    old = None
    if os.path.exists(path):
        with open(path, "rb") as f:
            old = f.read()
    new = content if isinstance(content, bytes) else content.encode("utf-8")
    if old != new:
        with open(path, "wb") as f:
            f.write(new)


def main():
    if sys.argv[1] in ("--sources", "--check-sources"):
        source = sys.argv[2]
        names = {}
        strings = read_strings(os.path.join(source, "strings.txt"), names)
        systems, words = check_systems(os.path.join(source, "systems.def"), strings, names)
        write_sources(source, systems, words, sys.argv[1] == "--check-sources")
        return
    source, out = sys.argv[1], sys.argv[2]
    version = sys.argv[3] if len(sys.argv) > 3 else None
    os.makedirs(out, exist_ok=True)
    squares = read_squares(os.path.join(source, "squares.txt"))
    string_names = {}
    strings = read_strings(os.path.join(source, "strings.txt"), string_names)
    check_systems(os.path.join(source, "systems.def"), strings, string_names)
    write_if_changed(os.path.join(out, "string_ids.h"), string_ids_header(string_names))
    squares_bin = square_bytes(squares)
    write_if_changed(os.path.join(out, "square.bin"), squares_bin)

    dialog_txt = os.path.join(source, "dialog.txt")
    dialogs = read_dialogs(dialog_txt) if os.path.exists(dialog_txt) else []
    icon = os.path.join(source, "clip.ico")
    rc = ["#pragma code_page(65001)", "// Generated from resources/ by gen_resources.py.", ""]
    rc.append('SQUARE RCDATA "square.bin"')
    rc.append("")
    rc.append("STRINGTABLE")
    rc.append("BEGIN")
    for ident, text in strings:
        rc.append(f"    {ident}, {rc_string(text)}")
    rc.append("END")
    if dialogs:
        rc += ["", "#ifndef WS_VISIBLE", f"#define WS_VISIBLE 0x{WS_VISIBLE:08X}", "#endif"]
    for dialog in dialogs:
        rc.append("")
        rc += rc_dialog(dialog)
    if os.path.exists(icon):
        rc.append("")
        rc.append(f"CLIP ICON {rc_string(os.path.abspath(icon))}")
    if version:
        rc.append("")
        rc += rc_version_info(os.path.join(source, "version.txt"), version)
    write_if_changed(os.path.join(out, "vostrel.rc"), "\n".join(rc) + "\n")
    write_if_changed(os.path.join(out, "dialog_ids.h"), "\n".join(dialog_header(dialogs)) + "\n")

    exports = read_exports(os.path.join(source, "vostrel.def"))
    write_if_changed(os.path.join(out, "vostrel.map"), version_map(exports))
    write_if_changed(os.path.join(out, "vostrel_import.def"), import_def(exports))

    cpp = ["// Generated from resources/ by gen_resources.py: do not edit.",
           '#include "platform/resources_data.h"', ""]
    cpp.append(f"const unsigned char kSquareResource[{len(squares_bin)}] = {{{c_bytes(squares_bin)}}};")
    cpp.append(f"const uint32_t kSquareResourceSize = {len(squares_bin)};")
    cpp.append("")
    cpp.append("const ResourceString kStringTable[] = {")
    for ident, text in sorted(strings):
        cpp.append(f"    {{{ident}, {c_string(text.encode('cp1250'))}}},")
    cpp.append("};")
    cpp.append(f"const uint32_t kStringTableCount = {len(strings)};")
    cpp.append("")
    cpp += cpp_dialogs(dialogs)
    write_if_changed(os.path.join(out, "resources_data.cpp"), "\n".join(cpp) + "\n")

    table = []
    for b in range(0x80, 0x100):
        try:
            table.append(ord(bytes([b]).decode("cp1250")))
        except UnicodeDecodeError:
            table.append(0)
    write_if_changed(os.path.join(out, "cp1250.inc"),
                     "// Generated: Windows-1250 bytes 0x80-0xFF as UTF-16 (0: not assigned).\n"
                     + ",\n".join(", ".join(f"0x{u:04x}" for u in table[i:i + 8])
                                  for i in range(0, 128, 8)) + "\n")


if __name__ == "__main__":
    main()
