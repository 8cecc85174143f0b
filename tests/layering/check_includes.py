#!/usr/bin/env python3
"""The layers of the tree, read from the includes of its C and C++ files.

Fails (exit 1, each offence on a line) when
  - a file includes a file of a folder its own folder may not use (the table below): an
    import that runs back up the layers, or a side step the table does not name;
  - two source files of one folder need each other: each names something that a header it
    sees (includes, directly or through other headers) declares and the other defines.

    check_includes.py ROOT

Tests, benchmarks and generated files are not read; includes in angle brackets are the
system's and Qt's, never ours.
"""

import os
import re
import sys

# Each folder with the folders its files may include (its own always). The programs stand on
# top; then the system code, from the top down; then the platform stand-ins; common/ at the
# bottom is what every layer may use.
COMMON = ["common"]
STAND_INS = ["appframework", "i18n", "reportengine", "spreadsheet", "dbaccess"]
ALLOWED = {
    # programs: the console and the host that loads the plug-in
    "tools": ["appframework", "dbapi"] + COMMON,
    # system code
    "reports": ["plugin", "search", "errors", "reportframework", "session", "controls",
                "dbapi"] + STAND_INS + COMMON,  # dbapi: `r206 report` opens the embedded database
    "plugin": ["search", "errors", "reportframework", "session", "controls", "contracts"]
              + STAND_INS + COMMON,
    "search": ["reportframework", "session", "controls"] + STAND_INS + COMMON,
    "errors": ["reportframework", "session", "controls"] + STAND_INS + COMMON,
    "reportframework": ["session", "controls"] + STAND_INS + COMMON,
    "session": ["controls"] + STAND_INS + COMMON,
    "controls": STAND_INS + COMMON,
    "contracts": ["contracts/runtime"] + COMMON,
    # platform stand-ins
    "contracts/runtime": COMMON,
    "appframework": COMMON,
    "i18n": ["appframework"] + COMMON,
    "reportengine": COMMON,
    "spreadsheet": COMMON,
    "dbaccess": COMMON,
    "oradb": ["dbaccess"] + COMMON,
    "pgdb": ["oradb", "dbaccess"] + COMMON,
    "demohost": ["oradb", "pgdb", "dbaccess"] + COMMON,
    "dbapi": ["demohost", "oradb", "pgdb", "dbaccess"] + COMMON,
    # the ground
    "common": [],
}
# Source files that need each other today and are left so, each group with why: a new group, or
# a file joining one, fails.
KNOWN_CIRCLES = [
    ({"appframework/application.cpp", "appframework/messages.cpp"},
     "the application object shows message boxes, which ask it for Qt and its texts"),
    ({"dbaccess/database.cpp", "dbaccess/query.cpp"}, "a database and its queries know each other"),
    ({"i18n/langcomponent.cpp", "i18n/langdispatcher.cpp"}, "a dispatcher and its components register with each other"),
    ({"reportengine/report.cpp", "reportengine/viewer.cpp"}, "a report and its preview viewer drive each other"),
    ({"oradb/translator.cpp", "oradb/translate/dml.cpp"},
     "the translator's passes share its helpers, which translator.cpp defines"),
]
NOT_READ = ("tests", "bench", "build", "scripts", "docs")
SOURCE = (".cpp", ".cc", ".c")
HEADER = (".h", ".hpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def folder_of(path):
    """The table's folder a path (relative to ROOT, with '/') lies in, or None."""
    best = None
    for folder in ALLOWED:
        if (path == folder or path.startswith(folder + "/")) and (best is None or len(folder) > len(best)):
            best = folder
    return best


def code_files(root):
    for top, dirs, files in os.walk(root):
        rel_top = os.path.relpath(top, root).replace(os.sep, "/")
        if rel_top == ".":
            dirs[:] = [d for d in dirs if d not in NOT_READ and not d.startswith(".")]
            continue
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE + HEADER):
                yield f"{rel_top}/{name}"


def resolve(root, path, include):
    """The file an include names: beside the including file, else from ROOT."""
    here = os.path.normpath(os.path.join(os.path.dirname(path), include)).replace(os.sep, "/")
    if os.path.isfile(os.path.join(root, here)):
        return here
    if os.path.isfile(os.path.join(root, include)):
        return include
    return None


# ─── What a file declares and defines, at namespace scope ──────────────────────────────────

STRIP = re.compile(r'//[^\n]*|/\*.*?\*/|R"(\w*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)
PREPROCESSOR = re.compile(r"^\s*#(?:[^\n]*\\\n)*[^\n]*", re.M)
NAME_BEFORE_PARENS = re.compile(r"((?:\w+\s*::\s*)*)(~?\w+)\s*$")
CLASS_HEAD = re.compile(r"^(?:template\s*<.*>\s*)?(?:class|struct|union)\s+(?:\[\[.*?\]\]\s*)?(?:\w+\s+)*?(\w+)\s*(?:final\s*)?(?::[^{]*)?$", re.S)
NOT_A_NAME = {"if", "for", "while", "switch", "return", "sizeof", "decltype", "alignof", "noexcept",
              "static_assert", "operator"}


def statements(text):
    """(kind, head, scope, namespace) for each statement and block opened at namespace scope,
    where kind is ';' or '{', head the text before it, scope 'named' or 'hidden' (an anonymous
    namespace or a static) and namespace the enclosing one ("a::b")."""
    text = PREPROCESSOR.sub("", STRIP.sub(lambda m: '""' if m.group(0).startswith(('"', "R")) else " ", text))
    stack = []  # ("ns", name), "anon" or "other" (a class, function or initializer body)
    head = []
    parens = 0
    for ch in text:
        if stack and stack[-1] == "other":
            if ch == "{":
                stack.append("other")
            elif ch == "}":
                stack.pop()
            continue
        if ch == "(":
            parens += 1
        elif ch == ")":
            parens -= 1
        if parens > 0 or ch not in ";{}":
            head.append(ch)
            continue
        h = " ".join("".join(head).split())
        head = []
        if ch == "}":
            if stack:
                stack.pop()
            continue
        if ch == "{" and re.match(r"(inline\s+)?namespace\b", h):
            name = re.sub(r"^(inline\s+)?namespace\s*", "", h).replace(" ", "")
            stack.append(("ns", name) if name else "anon")
            continue
        if ch == "{" and h.startswith("extern"):
            stack.append(("ns", ""))
            continue
        hidden = "anon" in stack or re.match(r"static\b", h)
        path = "::".join(e[1] for e in stack if isinstance(e, tuple) and e[1])
        if ch == "{":
            stack.append("other")
        yield ch, h, "hidden" if hidden else "named", path


def declared_and_defined(text):
    """(declared functions and classes, defined functions, classes with members defined)."""
    declared, functions, members = set(), set(), set()
    for kind, head, scope, namespace in statements(text):
        def full(*names):
            return "::".join(n for n in (namespace,) + names if n)

        if scope != "named" or not head:
            continue
        cls = CLASS_HEAD.match(head)
        if cls and kind == "{":
            declared.add(full(cls.group(1)))
            continue
        if "(" not in head or head.startswith(("using", "typedef", "friend")):
            continue
        before = head.split("(", 1)[0]
        if "=" in before:
            continue
        m = NAME_BEFORE_PARENS.search(before)
        if not m or m.group(2) in NOT_A_NAME or not before[: m.start()].strip():
            continue  # no return type: a macro's call, not a function
        qualifiers = [q.strip() for q in m.group(1).split("::") if q.strip()]
        if kind == ";":
            if not qualifiers and not re.search(r"\b(inline|constexpr)\b", before):
                declared.add(full(m.group(2)))
        elif qualifiers:
            members.add(full(*qualifiers))  # a member, or a function of a nested namespace
            functions.add(full(*qualifiers, m.group(2)))
        else:
            functions.add(full(m.group(2)))
    return declared, functions, members


# ─── The checks ─────────────────────────────────────────────────────────────────────────────


def main(root):
    files = list(code_files(root))
    offences = []
    includes = {}
    for path in files:
        folder = folder_of(path)
        if folder is None:
            offences.append(f"{path}: its folder is not in the layers' table: give it its place there")
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        includes[path] = (text, [])
        for number, line in enumerate(text.split("\n"), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = resolve(root, path, m.group(1))
            if target is None:
                continue  # generated, or outside the tree
            includes[path][1].append(target)
            other = folder_of(target)
            if other is None or other == folder:
                continue
            if other not in ALLOWED[folder]:
                offences.append(f"{path}:{number}: {folder}/ may not include {target} ({other}/ is not "
                                f"among what {folder}/ builds on: {', '.join(ALLOWED[folder]) or 'nothing'})")

    # Source files of one folder that need each other.
    names = {path: declared_and_defined(text) for path, (text, _) in includes.items()}
    used = {path: set(re.findall(r"(?<![\w.>])\w+", STRIP.sub(" ", text))) for path, (text, _) in includes.items()}
    by_folder = {}
    for path in includes:
        if path.endswith(SOURCE):
            by_folder.setdefault(folder_of(path), []).append(path)
    for folder, sources in sorted(by_folder.items()):
        needs = {s: {} for s in sources}
        for s in sources:
            for header in reachable_headers(includes, s):
                if not header.endswith(HEADER) or folder_of(header) != folder or header not in names:
                    continue
                declared = names[header][0]
                for d in sources:
                    if d == s:
                        continue
                    _, functions, members = names[d]
                    # What s takes from d: named in s, declared in the header, defined in d
                    # and not in s itself (two files that define one class's members are
                    # one class, not two pieces that need each other).
                    own = names[s][1] | names[s][2]
                    taken = sorted(n.rsplit("::", 1)[-1] for n in (declared & (functions | members)) - own
                                   if n.rsplit("::", 1)[-1] in used[s])
                    if taken:
                        needs[s].setdefault(d, (header, taken))
        for cycle in cycles(needs):
            if any(set(cycle) <= group for group, _ in KNOWN_CIRCLES):
                continue
            ties = []
            for a, b in zip(cycle, cycle[1:] + cycle[:1]):
                header, taken = needs[a][b]
                ties.append(f"{a} -> {b} (through {header}: {', '.join(taken[:4])}"
                            f"{', …' if len(taken) > 4 else ''})")
            offences.append(f"{folder}/: source files that need each other: " + "; ".join(ties))

    if offences:
        print("The includes break the layers; move what is taken to the layer where both belong:")
        for o in offences:
            print("  " + o)
        return 1
    print(f"{len(includes)} files: every include runs down the layers, no two source files of one folder "
          "need each other")
    return 0


def reachable_headers(includes, source):
    """The headers a source sees: those it includes and, in turn, those they include."""
    seen, todo = [], [h for h in includes[source][1] if h.endswith(HEADER)]
    while todo:
        header = todo.pop(0)
        if header in seen or header not in includes:
            continue
        seen.append(header)
        todo.extend(h for h in includes[header][1] if h.endswith(HEADER))
    return seen


def cycles(graph):
    """One cycle for each group of nodes that reach each other (Tarjan's components)."""
    index, low, on, stack, out = {}, {}, set(), [], []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on.add(v)
        for w in sorted(graph[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                out.append(path_through(graph, sorted(group)))

    for v in sorted(graph):
        if v not in index:
            visit(v)
    return out


def path_through(graph, group):
    """A closed walk from the group's first node back to it, inside the group."""
    start = group[0]
    members = set(group)
    previous = {start: None}
    queue = [start]
    while queue:
        v = queue.pop(0)
        for w in sorted(graph[v]):
            if w == start:
                walk = [v]
                while previous[walk[-1]] is not None:
                    walk.append(previous[walk[-1]])
                return list(reversed(walk))
            if w in members and w not in previous:
                previous[w] = v
                queue.append(w)
    return group


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: check_includes.py ROOT")
    sys.exit(main(sys.argv[1]))
