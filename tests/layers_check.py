#!/usr/bin/env python3
"""Each layer of src/ includes only the layers below it, and only the platform folders reach a
platform's headers.

Every #include "..." must name a file of the including file's own folder or of a folder below it
in LAYERS; every #include <...> outside the platform folders must name a header of the C++
standard library. Nor may the files include each other in a circle. So the shared code builds
for every platform from one list, and a reader finds each layer standing on the ones beneath.

    layers_check.py SRC_DIR
"""

import os
import re
import sys

# Each folder with the folders it may include, besides its own.
BASE = ["base"]
TERMINAL = BASE + ["terminal"]
SCREEN = BASE + ["screen"]
RENDER = TERMINAL + SCREEN + ["render"]
CONSOLE = RENDER + ["console"]
WINNERS = BASE + ["winners"]
GAME = CONSOLE + WINNERS + ["game"]
SCENES = GAME + ["scenes"]
PLATFORM = SCENES + ["platform"]
LAYERS = {
    "base": BASE,
    "terminal": TERMINAL,
    "screen": SCREEN,
    "render": RENDER,
    "console": CONSOLE,
    "winners": WINNERS,
    "game": GAME,
    "scenes": SCENES,
    "platform": PLATFORM,
    # Each platform stands on the contract and everything shared, and on no other platform.
    "platform/posix": PLATFORM + ["platform/posix"],
    "platform/windows": PLATFORM + ["platform/windows"],
    "platform/web": PLATFORM + ["platform/web"],
}
PLATFORMS = {"platform/posix", "platform/windows", "platform/web"}

STANDARD = set("""
algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono
cinttypes climits clocale cmath codecvt compare complex concepts condition_variable coroutine csetjmp
csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque exception
execution expected filesystem format forward_list fstream functional future initializer_list iomanip
ios iosfwd iostream istream iterator latch limits list locale map memory memory_resource mutex new
numbers numeric optional ostream queue random ranges ratio regex scoped_allocator semaphore set
shared_mutex source_location span sstream stack stdexcept stop_token streambuf string string_view
syncstream system_error thread tuple type_traits typeindex typeinfo unordered_map unordered_set
utility valarray variant vector version
""".split())
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def sources(src):
    for root, _, names in os.walk(src):
        for name in sorted(names):
            if name.endswith((".cpp", ".hpp")):
                yield os.path.relpath(os.path.join(root, name), src).replace(os.sep, "/")


def main():
    src = sys.argv[1]
    bad, graph = [], {}
    files = list(sources(src))
    for path in files:
        folder = os.path.dirname(path)
        allowed = LAYERS.get(folder)
        if allowed is None:
            bad.append("%s: a folder of no layer" % path)
            continue
        graph[path] = []
        with open(os.path.join(src, path), encoding="utf-8") as f:
            for n, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                kind, name = m.groups()
                where = "%s:%d: %s" % (path, n, line.strip())
                if kind == "<":
                    if name not in STANDARD and folder not in PLATFORMS:
                        bad.append(where + "  (a platform header in shared code)")
                elif os.path.dirname(name) not in allowed:
                    bad.append(where + "  (a layer above %s, or beside it)" % folder)
                else:
                    graph[path].append(name)
    bad += circles(graph)
    if bad:
        print("includes that break the layers:\n  " + "\n  ".join(bad))
        return 1
    print("%d files in %d layers; every include reaches downwards, and none goes round" % (len(files), len(LAYERS)))
    return 0


def circles(graph):
    found, state = [], {}

    def visit(node, trail):
        state[node] = "open"
        for nxt in graph.get(node, []):
            if state.get(nxt) == "open":
                found.append("a circle: " + " -> ".join(trail[trail.index(nxt):] + [nxt]))
            elif nxt not in state:
                visit(nxt, trail + [nxt])
        state[node] = "done"

    for node in graph:
        if node not in state:
            visit(node, [node])
    return found


if __name__ == "__main__":
    sys.exit(main())
