#!/usr/bin/env python3
"""Every example command the README, examples/README.md and `petalon --help` show, run as written
in a scratch copy of examples/ (commands naming examples/FILE run from the folder above it): each
exits 0 and writes each of its -o files, a picture with sectors in it where it is an SVG.

Usage: examples_test.py PETALON SOURCE_DIR"""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

PLACEHOLDER = re.compile(r"\b(INPUT|OUTPUT|FILE|DIR|KEY|COL|PATTERN|POINTER|TEXT|NAME|PX)\b")


def is_command(text):
    # A shell line any of whose commands is the petalon command.
    return any(part.strip().startswith("petalon ") for part in re.split(r"[;|]|&&", text))


def markdown_commands(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    text = re.sub(r"```.*?```", "", text, flags=re.S)  # blocks show usage, not examples
    spans = re.findall(r"`([^`]+)`", text.replace("\n", " "))
    return [s for s in spans if is_command(s) and not PLACEHOLDER.search(s)]


def help_commands(petalon):
    """The lines below "Inputs, one example each:": a label, two spaces or more, the command; a
    line indented further goes on with the command above; "   (…)" is a remark."""
    text = subprocess.run([petalon, "--help"], capture_output=True, text=True, check=True).stdout
    lines = text.split("Inputs, one example each:\n", 1)[1].splitlines()
    commands, remark = [], False
    for line in lines:
        if not line.startswith("  "):
            break
        continued = line.startswith(" " * 10)
        body = line.strip() if continued else re.split(r"\s{2,}", line.strip(), maxsplit=1)[-1]
        if remark:
            remark = ")" not in body
            continue
        if re.search(r"\s{3,}\(", body):
            body, note = re.split(r"\s{3,}\(", body, maxsplit=1)
            remark = ")" not in note
        if continued and commands:
            commands[-1] += " " + body.strip()
        else:
            commands.append(body.strip())
    return commands


def outputs(command):
    words = shlex.split(command.replace("<(", "").replace(")", " "), posix=True)
    return [words[i + 1] for i, w in enumerate(words[:-1]) if w == "-o"]


def main():
    petalon, source = os.path.abspath(sys.argv[1]), sys.argv[2]
    found = {
        "README.md": markdown_commands(os.path.join(source, "README.md")),
        "examples/README.md": markdown_commands(os.path.join(source, "examples", "README.md")),
        "petalon --help": help_commands(petalon),
    }
    env = dict(os.environ, PATH=os.path.dirname(petalon) + os.pathsep + os.environ["PATH"])
    failures = 0
    for where, commands in found.items():
        if not commands:
            print(f"{where}: no example command found (has its layout changed?)")
            failures += 1
        for command in commands:
            with tempfile.TemporaryDirectory(prefix="petalon-examples-") as scratch:
                examples = os.path.join(scratch, "examples")
                shutil.copytree(os.path.join(source, "examples"), examples)
                cwd = scratch if "examples/" in command else examples
                run = subprocess.run(["/bin/bash", "-c", command], cwd=cwd, env=env, capture_output=True,
                                     text=True, timeout=300)
                problems = [] if run.returncode == 0 else [f"exit status {run.returncode}"]
                for name in outputs(command):
                    path = os.path.join(cwd, name)
                    if not os.path.isfile(path) or os.path.getsize(path) == 0:
                        problems.append(f"no {name} written")
                    elif name.endswith(".svg"):
                        with open(path, encoding="utf-8") as f:
                            if f.read().count("<path") < 3:
                                problems.append(f"{name} has no sectors but the centre")
                print(f"{'FAIL' if problems else 'ok'}  {where}: {command}")
                if problems:
                    failures += 1
                    print("      " + "; ".join(problems))
                    print("      " + run.stderr.strip().replace("\n", "\n      ")[-2000:])
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
