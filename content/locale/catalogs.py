#!/usr/bin/env python3
"""The game's translation catalogs: read .po files, pack them for the game, check them.

  catalogs.py pack OUT.catalog A.po           one catalog as the file the game reads (its own texts only)
  catalogs.py index OUT.cpp A.po B.po ...     the table of shipped languages the game offers
  catalogs.py check POT A.po B.po ...          complete, not fuzzy, same placeholders, known plurals
  catalogs.py template ROOT OUT.pot            the template, made anew from the code, pages and launcher files
  catalogs.py current ROOT POT                 whether the checked-in template is what the code says
  catalogs.py page TEMPLATE.html A.po OUT.html  a page in one language
"""
import html
import os
import re
import struct
import subprocess
import sys
import tempfile

# Plural-Forms expressions the game knows, by the rule's name in engine::PluralRule.
PLURAL_RULES = {
    "nplurals=2; plural=(n != 1);": "OneOther",
    "nplurals=2; plural=(n > 1);": "OneUpToOne",
}
PLACEHOLDER = re.compile(r"\{(\d+)\}")
# The order of engine::PluralRule's values, as the catalog files store them.
RULE_INDEX = {"OneOther": 0, "OneUpToOne": 1}
# The browser page's own texts, shown before the game runs.
WEB_PAGE = "apps/web/index.html"


def unquote(s):
    s = s.strip()
    if not (s.startswith('"') and s.endswith('"')):
        raise ValueError("not a quoted string: " + s)
    out, i, body = [], 0, s[1:-1]
    escapes = {"n": "\n", "t": "\t", '"': '"', "\\": "\\"}
    while i < len(body):
        c = body[i]
        if c == "\\" and i + 1 < len(body):
            out.append(escapes.get(body[i + 1], body[i + 1]))
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def parse(path):
    """Entries of a .po file: dicts with id, plural, strs (list), flags, line."""
    entries, cur, field = [], None, None

    def finish():
        if cur is not None and "id" in cur:
            entries.append(cur)

    with open(path, encoding="utf-8") as f:
        for n, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if line.startswith("#~"):
                continue  # obsolete
            if not line.strip():
                finish()
                cur, field = None, None
                continue
            if cur is None:
                cur = {"flags": set(), "strs": {}, "plural": "", "line": n}
            if line.startswith("#,"):
                cur["flags"].update(x.strip() for x in line[2:].split(","))
                continue
            if line.startswith("#:"):
                cur.setdefault("refs", []).extend(r.rsplit(":", 1)[0] if r[-1:].isdigit() else r
                                                  for r in line[2:].split())
                continue
            if line.startswith("#"):
                continue
            m = re.match(r"(msgctxt|msgid_plural|msgid|msgstr(?:\[(\d+)\])?)\s+(\".*\")$", line)
            if m:
                key, idx, text = m.group(1), m.group(2), unquote(m.group(3))
                if key == "msgid" and "id" in cur:
                    finish()
                    cur = {"flags": set(), "strs": {}, "plural": "", "line": n}
                if key == "msgctxt":
                    raise ValueError(f"{path}:{n}: contexts are not used by the game")
                elif key == "msgid":
                    cur["id"], field = text, ("id", None)
                elif key == "msgid_plural":
                    cur["plural"], field = text, ("plural", None)
                else:
                    i = int(idx) if idx is not None else 0
                    cur["strs"][i], field = text, ("strs", i)
                continue
            if line.startswith('"') and field:
                text = unquote(line)
                if field[0] == "strs":
                    cur["strs"][field[1]] += text
                else:
                    cur[field[0]] += text
                continue
            raise ValueError(f"{path}:{n}: cannot read: {line}")
    finish()
    return entries


def header(entries):
    for e in entries:
        if e["id"] == "":
            fields = {}
            for ln in e["strs"].get(0, "").split("\n"):
                if ":" in ln:
                    k, v = ln.split(":", 1)
                    fields[k.strip()] = v.strip()
            return fields
    return {}


def cpp_string(s):
    # \0 ends each string of a block; the literal closes after it, so a digit that follows is
    # never read as part of the escape.
    return '"' + (s.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n").replace("\t", "\\t")
                  .replace("\0", '\\0""')) + '"'


def shown_by_game(entry):
    """Whether the game or its page shows the text (the pages and launcher files are
    translated at build time and need nothing at run time)."""
    return any(r.endswith((".cpp", ".h")) or r == WEB_PAGE for r in entry.get("refs", []))


def language_of(path, entries=None):
    head = header(entries if entries is not None else parse(path))
    code, name = head.get("Language", ""), head.get("X-Native-Name", "")
    rule = PLURAL_RULES.get(head.get("Plural-Forms", ""))
    if not code or not name or not rule:
        raise ValueError(f"{path}: the header needs Language, X-Native-Name and a known Plural-Forms")
    return code, name, rule


def write_if_changed(out, data):
    try:
        with open(out, "rb") as f:
            if f.read() == data:
                return  # unchanged: nothing rebuilds
    except OSError:
        pass
    with open(out, "wb") as f:
        f.write(data)


NONE = 0xFFFFFFFF


def pack(out, path):
    """The layout engine::CatalogFile reads: a header, the messages sorted by id, the text."""
    entries = parse(path)
    code, name, rule = language_of(path, entries)
    msgs = sorted((e for e in entries if e["id"] and "fuzzy" not in e["flags"] and shown_by_game(e)),
                  key=lambda e: e["id"].encode("utf-8"))
    blob, offsets = bytearray(), {}

    def put(s):
        if s not in offsets:
            offsets[s] = len(blob)
            blob.extend(s.encode("utf-8") + b"\0")
        return offsets[s]
    code_at, name_at = put(code), put(name)
    rows = bytearray()
    for e in msgs:
        forms = [e["strs"][i] for i in sorted(e["strs"])]
        one = put(forms[0]) if forms and forms[0] else NONE
        other = put(forms[1]) if e["plural"] and len(forms) > 1 and forms[1] else NONE
        plural = put(e["plural"]) if e["plural"] else NONE
        rows += struct.pack("<4I", put(e["id"]), plural, one, other)
    head = b"GLMC" + struct.pack("<HBB4I", 1, RULE_INDEX[rule], 0, code_at, name_at, len(msgs), len(blob))
    write_if_changed(out, head + bytes(rows) + bytes(blob))


def index(out, paths):
    rows = []
    for path in paths:
        code, name, _ = language_of(path)
        rows.append(f"    {{{cpp_string(code)}, {cpp_string(name)}}},")
    lines = ["// Made at build time from content/locale/*.po by catalogs.py; not edited by hand.",
             '#include "content/locale/Catalogs.h"', "", "namespace content {", ""]
    if rows:
        lines += ["namespace {", "constexpr ShippedLanguage kLanguages[] = {"] + rows + ["};", "}  // namespace", "",
                  "std::span<const ShippedLanguage> ShippedLanguages() { return kLanguages; }"]
    else:  # a build without translations: English alone
        lines += ["std::span<const ShippedLanguage> ShippedLanguages() { return {}; }"]
    lines += ["", "}  // namespace content", ""]
    write_if_changed(out, "\n".join(lines).encode("utf-8"))


def check(pot, paths):
    problems = []
    template = {(e["id"], e["plural"]) for e in parse(pot) if e["id"]}
    for path in paths:
        entries = parse(path)
        head = header(entries)
        if head.get("Plural-Forms", "") not in PLURAL_RULES:
            problems.append(f"{path}: unknown Plural-Forms {head.get('Plural-Forms')!r}")
        seen = set()
        for e in entries:
            if not e["id"]:
                continue
            key = (e["id"], e["plural"])
            seen.add(key)
            where = f"{path}:{e['line']}: {e['id']!r}"
            if key not in template:
                problems.append(f"{where}: not in the template (remove it, or update the template)")
            if "fuzzy" in e["flags"]:
                problems.append(f"{where}: fuzzy")
            want = 2 if e["plural"] else 1
            forms = [e["strs"].get(i, "") for i in range(want)]
            if any(not s for s in forms):
                problems.append(f"{where}: untranslated")
            ids = set(PLACEHOLDER.findall(e["id"])) | set(PLACEHOLDER.findall(e["plural"]))
            for i, s in enumerate(forms):
                got = set(PLACEHOLDER.findall(s))
                # A singular may leave the count out ("the last time"); every other form keeps all.
                ok = got <= ids if e["plural"] and i == 0 else got == ids
                if s and not ok:
                    problems.append(f"{where}: placeholders {sorted(ids)} became {sorted(got)}")
        for missing in sorted(template - seen):
            problems.append(f"{path}: missing {missing[0]!r}")
    for p in problems:
        print(p)
    print(f"{len(paths)} catalogs, {len(template)} messages, {len(problems)} problems")
    return 1 if problems else 0


# ---------------------------------------------------------------- the template

# Where the code's player-facing texts are: Tr("..."), TrPlural("...", "...", n), Msg("...").
CODE_DIRS = ["engine", "game", "content", "apps"]
PAGES = ["content/pages/privacy.html"]
LAUNCHER = ["apps/glimbo/desktop/org.glimbo.Glimbo.desktop", "apps/glimbo/desktop/org.glimbo.Glimbo.metainfo.xml"]
BLOCK = re.compile(r"<(title|h1|h2|p|li)>(.*?)</\1>", re.S)
# The browser page's words, marked data-tr (the page puts them in the player's language itself).
WEB_TEXT = re.compile(r"<(\w+)\b[^>]*\bdata-tr\b[^>]*>(.*?)</\1>", re.S)


def page_blocks(text):
    """The translatable blocks of a page: (start, end, message) with blanks folded."""
    for m in BLOCK.finditer(text):
        yield m.start(2), m.end(2), " ".join(m.group(2).split())


def pot_string(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'


def make_template(root, out):
    files = []
    for d in CODE_DIRS:
        for base, _, names in os.walk(os.path.join(root, d)):
            files += [os.path.relpath(os.path.join(base, n), root) for n in names if n.endswith((".cpp", ".h"))]
    files.sort()
    with tempfile.TemporaryDirectory() as tmp:
        code = os.path.join(tmp, "code.pot")
        subprocess.run(["xgettext", "--from-code=UTF-8", "-k", "-kTr", "-kTrPlural:1,2", "-kMsg", "--language=C++",
                        "--add-location=file", "--sort-by-file", "--omit-header", "-o", code] + files,
                       cwd=root, check=True)
        launcher = os.path.join(tmp, "launcher.pot")
        subprocess.run(["xgettext", "--from-code=UTF-8", "--add-location=file", "--omit-header", "-o", launcher]
                       + LAUNCHER, cwd=root, check=True)
        pages = os.path.join(tmp, "pages.pot")
        with open(pages, "w", encoding="utf-8") as f:
            seen = set()
            for page in PAGES:
                with open(os.path.join(root, page), encoding="utf-8") as p:
                    for _, _, msg in page_blocks(p.read()):
                        if msg and msg not in seen:
                            seen.add(msg)
                            f.write(f"#: {page}\nmsgid {pot_string(msg)}\nmsgstr \"\"\n\n")
            with open(os.path.join(root, WEB_PAGE), encoding="utf-8") as p:
                for m in WEB_TEXT.finditer(p.read()):
                    msg = html.unescape(" ".join(m.group(2).split()))
                    if msg:
                        f.write(f"#: {WEB_PAGE}\nmsgid {pot_string(msg)}\nmsgstr \"\"\n\n")
        parts = [p for p in (code, launcher, pages) if os.path.exists(p) and os.path.getsize(p) > 0]
        head = os.path.join(tmp, "head.pot")
        with open(head, "w", encoding="utf-8") as f:
            f.write('# The English texts of Glimbo, for translators. Made by ./dev pot; not edited by hand.\n'
                    'msgid ""\nmsgstr ""\n"Project-Id-Version: Glimbo\\n"\n"MIME-Version: 1.0\\n"\n'
                    '"Content-Type: text/plain; charset=UTF-8\\n"\n"Content-Transfer-Encoding: 8bit\\n"\n\n')
        subprocess.run(["msgcat", "--use-first", "-o", out, head] + parts, check=True)


def template_current(root, pot):
    with tempfile.TemporaryDirectory() as tmp:
        fresh = os.path.join(tmp, "fresh.pot")
        make_template(root, fresh)
        want = {(e["id"], e["plural"]) for e in parse(fresh) if e["id"]}
    have = {(e["id"], e["plural"]) for e in parse(pot) if e["id"]}
    for m in sorted(want - have):
        print(f"new text not in the template: {m[0]!r}")
    for m in sorted(have - want):
        print(f"the template has a text the code no longer shows: {m[0]!r}")
    if want != have:
        print("run ./dev pot, then translate what it marks")
        return 1
    print(f"the template is current ({len(have)} messages)")
    return 0


def render_page(template, po, out):
    entries = {e["id"]: e["strs"].get(0, "") for e in parse(po) if e["id"] and "fuzzy" not in e["flags"]}
    lang = header(parse(po)).get("Language", "en").replace("_", "-")
    with open(template, encoding="utf-8") as f:
        text = f.read()
    pieces, at = [], 0
    for start, end, msg in page_blocks(text):
        pieces += [text[at:start], entries.get(msg) or text[start:end]]
        at = end
    pieces.append(text[at:])
    page = "".join(pieces).replace('<html lang="en">', f'<html lang="{html.escape(lang)}">', 1)
    with open(out, "w", encoding="utf-8") as f:
        f.write(page)


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "template":
        make_template(sys.argv[2], sys.argv[3])
        sys.exit(0)
    if len(sys.argv) == 4 and sys.argv[1] == "current":
        sys.exit(template_current(sys.argv[2], sys.argv[3]))
    if len(sys.argv) == 5 and sys.argv[1] == "page":
        render_page(sys.argv[2], sys.argv[3], sys.argv[4])
        sys.exit(0)
    if len(sys.argv) == 4 and sys.argv[1] == "pack":
        pack(sys.argv[2], sys.argv[3])
    elif len(sys.argv) >= 3 and sys.argv[1] == "index":
        index(sys.argv[2], sys.argv[3:])
    elif len(sys.argv) >= 3 and sys.argv[1] == "check":
        sys.exit(check(sys.argv[2], sys.argv[3:]))
    else:
        print(__doc__)
        sys.exit(2)
