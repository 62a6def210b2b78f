#!/usr/bin/python3
"""Writes the About screen's licence list from what the build really uses.

Libraries: each linked file is traced to the Debian package that installed it. Tools: each driven executable found
on PATH is traced the same way; one that no package owns is listed only when a licence file lies beside it
(PREFIX/share/doc/NAME/). The vendored icon set: its own manifest and LICENSE. Name, version and one-line
description come from the package database, licence texts from the packages' copyright files. Nothing is written
by hand; what cannot be traced is reported and left out.
"""
import argparse
import json
import os
import re
import subprocess
import sys

# The C and C++ runtime come with the compiler and the system, not with this program.
TOOLCHAIN_RUNTIME = {"libc6", "libstdc++6", "libgcc-s1"}


def warn(message):
    print("oss licences: " + message, file=sys.stderr)


def spellings(path):
    # The real file first (a development symlink belongs to another package); with a merged /usr, the database may
    # name either spelling.
    found = []
    for candidate in (os.path.realpath(path), path):
        for spelling in (candidate, candidate[4:] if candidate.startswith("/usr/") else "/usr" + candidate):
            if spelling not in found:
                found.append(spelling)
    return found


class Owners:
    """Which installed package owns each file, asked of the package database once for all of them."""

    def __init__(self, paths):
        queries = sorted({spelling for path in paths for spelling in spellings(path)})
        self.owners = {}
        if not queries:
            return
        result = subprocess.run(["dpkg-query", "-S"] + queries, capture_output=True, text=True)
        for line in result.stdout.splitlines():
            owner, _, owned = line.partition(": ")
            if "," not in owner and "diversion" not in owner:
                self.owners[owned.strip()] = owner.split(":")[0]

    def of(self, path):
        for spelling in spellings(path):
            if spelling in self.owners:
                return self.owners[spelling]
        return None


def executables_on_path(name):
    found = []
    for folder in os.environ.get("PATH", "").split(os.pathsep):
        candidate = os.path.join(folder, name)
        if folder and os.path.isfile(candidate) and os.access(candidate, os.X_OK) and candidate not in found:
            found.append(candidate)
    return found


def package_info(package):
    fields = "${Package}\t${Version}\t${binary:Summary}\t${Depends}\t${Homepage}"
    result = subprocess.run(["dpkg-query", "-W", "-f=" + fields, package], capture_output=True, text=True,
                            check=True)
    name, version, summary, depends, homepage = result.stdout.split("\t")
    dependencies = []
    for clause in depends.split(","):
        first = clause.split("|")[0].strip().split(" ")[0].split(":")[0]
        if first:
            dependencies.append(first)
    return {"name": name, "version": version, "description": summary.strip(), "homepage": homepage.strip(),
            "dependencies": dependencies}


def copyright_text(package):
    path = "/usr/share/doc/%s/copyright" % package
    if not os.path.isfile(path):
        listing = subprocess.run(["dpkg-query", "-L", package], capture_output=True, text=True).stdout.splitlines()
        found = [line for line in listing if line.endswith("/copyright") and os.path.isfile(line)]
        if not found:
            return None
        path = found[0]
    with open(path, encoding="utf-8", errors="replace") as handle:
        return handle.read()


def unpackaged_tool(executable, path):
    prefix = os.path.dirname(os.path.dirname(os.path.realpath(path)))
    for name in ("copyright", "LICENSE", "LICENSE.txt", "COPYING"):
        licence = os.path.join(prefix, "share", "doc", executable, name)
        if os.path.isfile(licence):
            version_output = subprocess.run([path, "--version"], capture_output=True, text=True, timeout=20).stdout
            match = re.search(r"\d+(\.\d+)+", version_output)
            with open(licence, encoding="utf-8", errors="replace") as handle:
                text = handle.read()
            return {"name": executable, "version": match.group(0) if match else "", "description": "",
                    "homepage": "", "dependencies": [], "license": text, "kind": "tool", "files": [path]}
    return None


def icon_set(folder):
    with open(os.path.join(folder, "package.json"), encoding="utf-8") as handle:
        manifest = json.load(handle)
    with open(os.path.join(folder, "LICENSE"), encoding="utf-8") as handle:
        licence = handle.read()
    return {"name": manifest["name"], "version": manifest["version"], "description": manifest.get("description", ""),
            "homepage": manifest.get("homepage", ""), "dependencies": [], "license": licence, "kind": "asset",
            "files": [os.path.basename(os.path.normpath(folder))]}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--linked-files", required=True)
    parser.add_argument("--tools", required=True, help="executables, separated by ';'")
    parser.add_argument("--icons", required=True)
    parser.add_argument("--output", required=True)
    arguments = parser.parse_args()

    packages = {}

    def add(package, kind, file):
        if package in TOOLCHAIN_RUNTIME:
            return
        if package not in packages:
            text = copyright_text(package)
            if text is None:
                warn("no copyright file for %s; left out" % package)
                return
            entry = package_info(package)
            entry.update({"license": text, "kind": kind, "files": []})
            packages[package] = entry
        if file not in packages[package]["files"]:
            packages[package]["files"].append(file)

    with open(arguments.linked_files, encoding="utf-8") as handle:
        linked = [line.strip() for line in handle if line.strip()]
    tools = {tool: executables_on_path(tool) for tool in arguments.tools.split(";") if tool}
    owners = Owners(linked + [path for paths in tools.values() for path in paths])
    for path in linked:
        owner = owners.of(path)
        if owner is None:
            warn("no installed package owns %s; left out" % path)
            continue
        add(owner, "library", os.path.basename(os.path.realpath(path)))

    others = []
    for executable, paths in tools.items():
        if not paths:
            continue
        # Of several on PATH, the packaged one: local wrappers in front of it drive the same program.
        owned = [owners.of(path) for path in paths if owners.of(path)]
        if owned:
            add(owned[0], "tool", executable)
            continue
        path = paths[0]
        entry = unpackaged_tool(executable, path)
        if entry is None:
            warn("%s (%s) belongs to no package and has no licence file beside it; left out" % (executable, path))
        else:
            others.append(entry)

    entries = list(packages.values()) + others + [icon_set(arguments.icons)]
    names = {entry["name"] for entry in entries}
    for entry in entries:
        entry["dependencies"] = [name for name in entry["dependencies"] if name in names and name != entry["name"]]
    entries.sort(key=lambda entry: entry["name"].lower())

    os.makedirs(os.path.dirname(os.path.abspath(arguments.output)), exist_ok=True)
    temporary = arguments.output + ".part"
    with open(temporary, "w", encoding="utf-8") as handle:
        json.dump({"packages": entries}, handle, ensure_ascii=False, indent=1)
    os.replace(temporary, arguments.output)


if __name__ == "__main__":
    main()
