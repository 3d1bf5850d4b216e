#!/usr/bin/env python3
"""No platform header is reached from the shared code.

Every #include in the shared folders (and in the files at the top of src/) must name a header of
those folders or of the C++ standard library: a header of a platform folder (posix/, windows/,
web/) or of a system (<unistd.h>, <windows.h>, <emscripten.h>, ...) fails the check, so the
shared code builds for every platform from one list.

    shared_code_check.py SRC_DIR SHARED_DIR...
"""

import os
import re
import sys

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


def main():
    src, shared = sys.argv[1], sys.argv[2:]
    files = [os.path.join(src, f) for f in os.listdir(src) if f.endswith((".cpp", ".hpp"))]
    for d in shared:
        for root, _, names in os.walk(os.path.join(src, d)):
            files += [os.path.join(root, f) for f in names if f.endswith((".cpp", ".hpp"))]
    top = {f for f in os.listdir(src) if f.endswith(".hpp")}
    bad = []
    for path in sorted(files):
        with open(path, encoding="utf-8") as f:
            for n, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                kind, name = m.groups()
                ok = (name in STANDARD if kind == "<" else
                      name in top or name.split("/", 1)[0] in shared)
                if not ok:
                    bad.append("%s:%d: %s" % (os.path.relpath(path, src), n, line.strip()))
    if bad:
        print("platform headers reached from the shared code:\n  " + "\n  ".join(bad))
        return 1
    print("%d shared files include only shared and standard headers" % len(files))
    return 0


if __name__ == "__main__":
    sys.exit(main())
