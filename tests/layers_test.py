#!/usr/bin/env python3
"""The layers of the tree: every #include "..." runs down a layer, never up
one, and no file includes itself through others.

    layers_test.py [SOURCE_DIR]

A file's layer is its top folder. LAYERS says which layers each may
include (its own always); the tests, fuzz targets and benchmarks stand
above everything. An include is looked up as the build finds it: from the
top of the tree, from include/ (the public header) and from tests/ (the
tests' support).
"""

import os
import sys
import tempfile
import unittest

# Which layers a layer may include besides its own (doc/hacking.md draws them).
LAYERS = {
    "core": {"include"},  # the Failure of an Outcome
    "textio": {"core"},
    "profile": {"core"},
    "identify": {"profile", "core"},
    "driver": {"textio", "identify", "profile", "core"},
    "ngram": {"core"},
    "engine": {"identify", "profile", "ngram", "core", "include"},
    "include": set(),
    "id": {"include", "core"},
    "python": {"include"},
}
# Above every layer.
TOP = {"tests", "fuzz", "bench"}

# Files allowed one more layer than their folder, each with its reason. An
# entry no longer used fails the test, so that the list only shrinks.
EXCEPTIONS = {
    # mirovant-model builds the n-gram model from the library's internals,
    # which the public header does not offer; it links the static library.
    ("id/model_main.cc", "engine"): "the list of the languages, as the model build names them",
    ("id/model_main.cc", "ngram"): "the model builder",
}

SOURCE_SUFFIXES = (".h", ".cc", ".inc")
SEARCH = ("", "include", "tests")  # the include directories, from the top


def sources(root):
    """The tree's C++ files, as paths from root ("core/real.h")."""
    found = []
    for folder in sorted(set(LAYERS) | TOP):
        for directory, subdirectories, files in os.walk(os.path.join(root, folder)):
            subdirectories[:] = sorted(d for d in subdirectories if d not in ("fixtures", "seeds", "regressions"))
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    found.append(os.path.relpath(os.path.join(directory, name), root).replace(os.sep, "/"))
    return found


def includes(root, path):
    """The quoted includes of a file: (line number, the name as written)."""
    result = []
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            text = line.strip()
            if text.startswith("#include") and '"' in text:
                result.append((number, text.split('"')[1]))
    return result


def resolve(root, name):
    for directory in SEARCH:
        candidate = os.path.normpath(os.path.join(directory, name)).replace(os.sep, "/")
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def layer_of(path):
    return path.split("/", 1)[0]


def check(root):
    """The faults of the tree: a list of messages, empty when it keeps its layers."""
    faults = []
    graph = {}
    used_exceptions = set()
    for path in sources(root):
        graph[path] = []
        here = layer_of(path)
        for number, name in includes(root, path):
            target = resolve(root, name)
            if target is None:
                faults.append(f"{path}:{number}: includes \"{name}\", which is no file of the tree")
                continue
            graph[path].append(target)
            there = layer_of(target)
            if here in TOP or there == here or there in LAYERS.get(here, set()):
                continue
            if (path, there) in EXCEPTIONS:
                used_exceptions.add((path, there))
                continue
            faults.append(f"{path}:{number}: {here}/ may not include {target} ({there}/ is not below it)")
    for path, layer in sorted(set(EXCEPTIONS) - used_exceptions):
        faults.append(f"{path} no longer includes {layer}/: remove its exception")
    faults.extend(loops(graph))
    return faults


def loops(graph):
    """Every include loop, once each: the files of each strongly connected
    group of more than one file, and every file that includes itself."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = [0]

    def visit(start):
        # Tarjan's algorithm, with an explicit stack: (file, next edge).
        work = [(start, 0)]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, edge = work[-1]
            targets = graph.get(node, [])
            if edge < len(targets):
                work[-1] = (node, edge + 1)
                target = targets[edge]
                if target not in index:
                    index[target] = low[target] = counter[0]
                    counter[0] += 1
                    stack.append(target)
                    on_stack.add(target)
                    work.append((target, 0))
                elif target in on_stack:
                    low[node] = min(low[node], index[target])
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == node:
                        break
                if len(group) > 1 or node in graph.get(node, []):
                    found.append("include loop: " + " -> ".join(sorted(group)))

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return found


class TreeTest(unittest.TestCase):
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

    def test_the_tree_keeps_its_layers(self):
        self.assertEqual(check(self.root), [])


class CheckerTest(unittest.TestCase):
    """The checker on small trees made for it: it finds what it is for."""

    def tree(self, files):
        """A temporary tree of the files, beside which every exception is in use."""
        base = {}
        for path, layer in EXCEPTIONS:
            base[f"{layer}/used.h"] = ""
            base[path] = base.get(path, "") + f'#include "{layer}/used.h"\n'
        directory = tempfile.TemporaryDirectory()
        self.addCleanup(directory.cleanup)
        for path, text in {**base, **files}.items():
            full = os.path.join(directory.name, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        return directory.name

    def faults(self, files):
        return check(self.tree(files))

    def test_cases(self):
        cases = [
            ("a layer down", {"core/a.h": "", "textio/b.h": '#include "core/a.h"\n'}, []),
            ("the public header from the engine",
             {"include/mirovant/mirovant.h": "", "engine/e.cc": '#include "mirovant/mirovant.h"\n'}, []),
            ("a layer up", {"core/a.h": '#include "textio/b.h"\n', "textio/b.h": ""},
             ["core/a.h:1: core/ may not include textio/b.h (textio/ is not below it)"]),
            ("across, not down", {"ngram/n.h": '#include "profile/p.h"\n', "profile/p.h": ""},
             ["ngram/n.h:1: ngram/ may not include profile/p.h (profile/ is not below it)"]),
            ("a name that is no file", {"core/a.h": '#include "core/missing.h"\n'},
             ['core/a.h:1: includes "core/missing.h", which is no file of the tree']),
            ("a loop inside a folder",
             {"core/a.h": '#include "core/b.h"\n', "core/b.h": '#include "core/c.h"\n',
              "core/c.h": '#include "core/a.h"\n'},
             ["include loop: core/a.h -> core/b.h -> core/c.h"]),
            ("a file that includes itself", {"core/a.h": '#include "core/a.h"\n'}, ["include loop: core/a.h"]),
            ("the tests above everything",
             {"driver/d.h": "", "tests/support/s.h": "",
              "tests/x_test.cc": '#include "driver/d.h"\n#include "support/s.h"\n'},
             []),
        ]
        for name, files, expected in cases:
            with self.subTest(name):
                self.assertEqual(self.faults(files), expected)

    def test_a_stale_exception_is_reported(self):
        path, layer = next(iter(EXCEPTIONS))
        others = "".join(f'#include "{there}/used.h"\n'
                         for file, there in EXCEPTIONS if file == path and there != layer)
        self.assertEqual(self.faults({path: others}), [f"{path} no longer includes {layer}/: remove its exception"])


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        TreeTest.root = sys.argv.pop(1)
    unittest.main()
