"""Checks the include graph of driver/: the headers never include each other
in a cycle, and no module is in a cycle with another. So using a module never
pulls in the main sequence or the spec language unless it needs them.

A module is a header with its source file; module A uses module B when a
file of A includes B's header.

Usage: include_graph.py SOURCE-DIR"""

import pathlib
import re
import sys

INCLUDE = re.compile(r'#include "driver/([^"]+)\.h"')


def includes(path):
    return {m.group(1) for m in INCLUDE.finditer(path.read_text())}


def cycles(graph):
    """The strongly connected components of more than one node."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for other in sorted(graph[node]):
            if other not in index:
                visit(other)
                low[node] = min(low[node], low[other])
            elif other in on_stack:
                low[node] = min(low[node], index[other])
        if low[node] == index[node]:
            component = []
            while True:
                other = stack.pop()
                on_stack.discard(other)
                component.append(other)
                if other == node:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return found


def main():
    driver = pathlib.Path(sys.argv[1]) / "driver"
    headers = {path.stem: includes(path) & {p.stem for p in driver.glob("*.h")} - {path.stem}
               for path in driver.glob("*.h")}
    modules = {}
    for path in list(driver.glob("*.h")) + list(driver.glob("*.cc")):
        modules.setdefault(path.stem, set()).update(includes(path) - {path.stem})
    for uses in modules.values():
        uses.intersection_update(modules)

    failures = []
    for component in cycles(headers):
        failures.append("headers include each other: " + " ".join(component))
    for component in cycles(modules):
        failures.append("modules are in a cycle: " + " ".join(component))
    for message in failures:
        print(message)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
