#!/usr/bin/env python3
"""The include graph of src/: circles of rooms across folders, and includes that run up a floor.

A room is a header and the sources that implement it: X.cpp beside X.h, and a source without a header
of its own (CardCommands.cpp) joins the first header of its own folder that it includes. An arrow runs
from a room to every room whose header one of its files includes.

Two rules keep the house standing (README, "Source layout"):
  - no circle of rooms that spans more than one folder;
  - no include from a lower floor to a higher one (FLOORS below, lowest first; a room listed by name
    takes its own floor, every other room that of its folder).

Prints the floors, every breach and a summary; the exit status is 1 when anything breaks a rule or a
folder has no floor. Usage: check_includes.py [src folder] [--graph]
"""

import os
import re
import sys

# Lowest first. Calls run down and events run up: a room includes rooms of its own floor or below.
FLOORS = [
    ("base", ["draw", "json", "text"]),
    ("settings", ["settings"]),
    # Cards synced between PCs: the merge rule and the device files, on the settings' records.
    ("sync", ["sync"]),
    # What a card hands its panel, and the plain pieces a panel shares with the card's chrome.
    ("panel face", ["face"]),
    ("panels", ["memo", "shortcuts"]),
    ("updater", ["update"]),
    # The search window stands beside the dialogs: it lists cards in the window list's order, and the
    # settings dialog spells its hot keys.
    ("dialogs", ["dialogs", "search"]),
    ("card", ["card"]),
    ("application", ["app"]),
]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def read_includes(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    # Comments may mention an include; strip them before looking.
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.DOTALL)
    text = re.sub(r"//[^\n]*", "", text)
    return INCLUDE.findall(text)


def collect(src):
    files = {}
    for root, _, names in os.walk(src):
        for name in sorted(names):
            if name.endswith((".h", ".cpp")):
                rel = os.path.relpath(os.path.join(root, name), src).replace(os.sep, "/")
                files[rel] = read_includes(os.path.join(root, name))
    return files


def stem(rel):
    return rel.rsplit(".", 1)[0]


def folder(rel):
    return rel.split("/", 1)[0] if "/" in rel else ""


def rooms_of(files):
    headers = {stem(f) for f in files if f.endswith(".h")}
    room = {}
    for f, includes in files.items():
        own = stem(f)
        if f.endswith(".h") or own in headers:
            room[f] = own
            continue
        joined = next((stem(i) for i in includes if i in files and i.endswith(".h") and folder(i) == folder(f)),
                      None)
        room[f] = joined or own
    return room


def floor_of(room_name):
    best = None
    for index, (_, members) in enumerate(FLOORS):
        for member in members:
            if room_name == member:
                return index
            if best is None and folder(room_name + "/x") == member and "/" not in member:
                best = index
    return best


def strongly_connected(nodes, arrows):
    # Tarjan's algorithm, iterative so a deep house does not hit the recursion limit.
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for start in sorted(nodes):
        if start in index:
            continue
        work = [(start, iter(sorted(arrows.get(start, ()))))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(arrows.get(child, ())))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    found.append(sorted(component))
    return found


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--")]
    src = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    files = collect(src)
    room = rooms_of(files)
    arrows = {}
    upward = []
    unplaced = set()
    for f, includes in sorted(files.items()):
        for include in includes:
            if include not in files:
                continue  # generated or outside src/
            a, b = room[f], room[include]
            if a == b:
                continue
            arrows.setdefault(a, set()).add(b)
            fa, fb = floor_of(a), floor_of(b)
            for r, fl in ((a, fa), (b, fb)):
                if fl is None:
                    unplaced.add(folder(r + "/x"))
            if fa is not None and fb is not None and fa < fb:
                upward.append((f, include, fa, fb))

    print("Floors, lowest first:")
    for index, (name, members) in enumerate(FLOORS):
        print(f"  {index} {name}: {', '.join(members)}")

    circles = [c for c in strongly_connected(set(room.values()), arrows) if len({folder(r + '/x') for r in c}) > 1]
    breaches = set()
    print(f"\nCircles across folders: {len(circles)}")
    for c in circles:
        folders = sorted({folder(r + "/x") for r in c})
        breaches.add("circle: " + " ".join(c))
        print(f"  {len(c)} rooms in {len(folders)} folders ({', '.join(folders)}): {' '.join(c)}")
    print(f"\nIncludes that run up a floor: {len(upward)}")
    for f, include, fa, fb in upward:
        breaches.add(f"{f} -> {include}")
        print(f"  {f} ({FLOORS[fa][0]}) includes {include} ({FLOORS[fb][0]})")
    if unplaced:
        print(f"\nFolders without a floor (add them to FLOORS in {os.path.basename(__file__)}): "
              + ", ".join(sorted(unplaced)))
    if "--graph" in argv:
        print("\nRooms and their arrows:")
        for r in sorted(set(room.values())):
            members = sorted(f for f in files if room[f] == r)
            print(f"  {r} [{' '.join(m.rsplit('/', 1)[-1] for m in members)}] -> {' '.join(sorted(arrows.get(r, ())))}")
    print(f"\n{len(files)} files in {len(set(room.values()))} rooms")
    broken = bool(breaches or unplaced)
    print("The house is broken." if broken else "The house stands: no circle across folders, no include runs up.")
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
