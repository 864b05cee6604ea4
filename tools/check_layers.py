#!/usr/bin/env python3
"""Checks that the code under src/ keeps its layers.

Every folder under src/ is a library (or a folder of libraries) with a place
in LAYERS below. A file may include a header of its own folder or of a folder
on a lower layer, never one of its own layer or above; a library may link only
libraries of its own folder or of lower layers; and a library compiles only
files of its own folder. Prints every breach and exits 1 when there is one.

Usage: check_layers.py [--root DIR]   (DIR holds src/; default: this repo)
"""

import argparse
import os
import re
import sys

# Lowest first. Folders of one layer do not include each other.
LAYERS = [
    ("platform interfaces", ["platform"]),
    ("engine, rules and services", ["engine", "rules", "services"]),
    ("backends, configuration, catalogue tables, wire protocols and the referee",
     ["engine/headless", "engine/sdl", "core/config", "progress/catalog", "services/net",
      "referee"]),
    ("shared state and server", ["core", "server"]),
    ("sound, ads and catalogue components", ["audio", "ads", "progress"]),
    ("board components and menu screens", ["board", "screens"]),
    ("online services, rewards and the pass-and-play match",
     ["online", "progress/rewards", "match"]),
    ("online and computer matches", ["match/online"]),
    ("harness of the online matches", ["tools/online"]),
    ("hosts: app assembly and tools", ["app", "tools"]),
    ("the web client's host (the browser's platform pieces and its main)", ["web"]),
]

LAYER_OF = {folder: index for index, (_, folders) in enumerate(LAYERS) for folder in folders}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
CALL = re.compile(r"\b(zelmora_library|add_executable|target_link_libraries)\s*\(([^)]*)\)", re.S)
KEYWORDS = {"SOURCES", "DEPS", "PUBLIC", "PRIVATE", "INTERFACE", "STATIC"}


def folder_of(relative_dir):
    """The table folder owning a directory under src/ (longest prefix), or None."""
    parts = relative_dir.split("/") if relative_dir else []
    for n in range(len(parts), 0, -1):
        candidate = "/".join(parts[:n])
        if candidate in LAYER_OF:
            return candidate
    return None


def describe(folder):
    return f"{folder} (layer {LAYER_OF[folder]})"


def may_use(user, used):
    return user == used or LAYER_OF[used] < LAYER_OF[user]


def check_includes(src, problems):
    for directory, _, files in os.walk(src):
        relative_dir = os.path.relpath(directory, src).replace(os.sep, "/")
        relative_dir = "" if relative_dir == "." else relative_dir
        for name in sorted(files):
            if not name.endswith((".h", ".cc")) or relative_dir == "":
                continue
            path = os.path.join(directory, name)
            shown = f"src/{relative_dir}/{name}"
            user = folder_of(relative_dir)
            if user is None:
                problems.append(f"{shown}: folder src/{relative_dir} has no layer")
                continue
            with open(path, encoding="utf-8", errors="replace") as text:
                for number, line in enumerate(text, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    header = match.group(1)
                    if os.path.exists(os.path.join(directory, header)) and "/" not in header:
                        continue  # beside the file: its own folder
                    if not os.path.exists(os.path.join(src, header)):
                        problems.append(f"{shown}:{number}: \"{header}\" is not under src/")
                        continue
                    used = folder_of(os.path.dirname(header))
                    if used is None:
                        problems.append(f"{shown}:{number}: \"{header}\" is in a folder with no layer")
                    elif not may_use(user, used):
                        problems.append(f"{shown}:{number}: {describe(user)} includes "
                                        f"\"{header}\" of {describe(used)}")


def cmake_calls(text):
    text = re.sub(r"#[^\n]*", "", text)
    for match in CALL.finditer(text):
        yield match.group(1), match.group(2).split()


def check_targets(src, problems):
    targets = {}  # name -> (folder, cmake file, deps, sources)
    for directory, _, files in os.walk(src):
        if "CMakeLists.txt" not in files:
            continue
        relative_dir = os.path.relpath(directory, src).replace(os.sep, "/")
        cmake = f"src/{relative_dir}/CMakeLists.txt"
        folder = folder_of(relative_dir)
        if folder is None:
            problems.append(f"{cmake}: folder src/{relative_dir} has no layer")
            continue
        with open(os.path.join(directory, "CMakeLists.txt"), encoding="utf-8") as text:
            calls = list(cmake_calls(text.read()))
        for command, words in calls:
            if not words:
                continue
            name, rest = words[0], words[1:]
            entry = targets.setdefault(name, (folder, cmake, [], []))
            if command == "target_link_libraries":
                entry[2].extend(w for w in rest if w not in KEYWORDS)
                continue
            section = "SOURCES" if command == "add_executable" else None
            for word in rest:
                if word in KEYWORDS:
                    section = word
                elif section == "SOURCES":
                    entry[3].append((directory, word))
                elif section == "DEPS":
                    entry[2].append(word)
    for name, (folder, cmake, deps, sources) in sorted(targets.items()):
        for directory, source in sources:
            resolved = source.replace("${PROJECT_SOURCE_DIR}", os.path.dirname(src))
            resolved = resolved.replace("${CMAKE_CURRENT_SOURCE_DIR}", directory)
            resolved = os.path.normpath(os.path.join(directory, resolved))
            relative = os.path.relpath(os.path.dirname(resolved), src).replace(os.sep, "/")
            if relative.startswith("..") or folder_of(relative) != folder:
                problems.append(f"{cmake}: {name} compiles {source}, outside src/{folder}")
        for dep in deps:
            if dep in targets and not may_use(folder, targets[dep][0]):
                problems.append(f"{cmake}: {name} of {describe(folder)} links {dep} of "
                                f"{describe(targets[dep][0])}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    default_root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument("--root", default=default_root, help="folder holding src/")
    args = parser.parse_args()
    src = os.path.join(args.root, "src")
    problems = []
    check_includes(src, problems)
    check_targets(src, problems)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} layering breach(es); the layers are in {__file__}")
        return 1
    print("layers kept")
    return 0


if __name__ == "__main__":
    sys.exit(main())
