#!/usr/bin/env python3
"""The generated completions against the command: bash through its completion function as
bash calls it on TAB, fish through `complete -C`, zsh by its syntax and its option list.

Usage: completions_test.py PETALON COMPLETIONS_DIR
"""
import os
import re
import subprocess
import sys
import tempfile
import unittest

PETALON, COMPLETIONS = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])


def help_options():
    """The options of --help's option lines, two spaces in (the examples, further in, name some)."""
    text = subprocess.run([PETALON, "--help"], check=True, capture_output=True, text=True).stdout
    found = set()
    for m in re.finditer(r"^  ((?:-[a-zA-Z],)?--[a-z][a-z-]*)", text, re.M):
        found.update(m.group(1).split(","))
    return found


def accepted_values(option):
    """The values the command names when it refuses one: 'expected a, b or c' or '{a,b,c}'."""
    r = subprocess.run([PETALON, "x.json", option, "no-such-value"], capture_output=True, text=True)
    assert r.returncode == 2, r.stderr
    braces = re.search(r"\{([^}]*)\}", r.stderr)
    if braces:
        return set(braces.group(1).split(","))
    listed = re.search(r"expected (.*?), found", r.stderr)
    assert listed, r.stderr
    return set(re.split(r",? or |, ", listed.group(1)))


def bash_complete(*words, cwd=None):
    """COMPREPLY for the command line `petalon WORDS...`, the last word being completed."""
    script = f"""source {COMPLETIONS}/petalon.bash || exit 3
COMP_WORDS=(petalon "$@"); COMP_CWORD=$#
_petalon
printf '%s\\n' "${{COMPREPLY[@]}}"
"""
    r = subprocess.run(["bash", "-c", script, "bash", *words], check=True, capture_output=True,
                       text=True, cwd=cwd)
    return set(filter(None, r.stdout.split("\n")))


def fish_complete(line, cwd=None):
    r = subprocess.run(["fish", "-c", f"source {COMPLETIONS}/petalon.fish; complete -C {line!r}"],
                       check=True, capture_output=True, text=True, cwd=cwd)
    return {entry.split("\t")[0] for entry in r.stdout.splitlines()}


class Completions(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.options = help_options()
        cls.formats = accepted_values("--format")
        cls.input_formats = accepted_values("--input-format")
        cls.folder = tempfile.TemporaryDirectory()
        for name in ["a.json", "b.csv", "c.tsv", "d.ncdu", "e.json.gz", "f.csv.zst", "notes.txt", "g.svg"]:
            open(os.path.join(cls.folder.name, name), "w").close()
        os.mkdir(os.path.join(cls.folder.name, "sub"))
        cls.inputs = {"a.json", "b.csv", "c.tsv", "d.ncdu", "e.json.gz", "f.csv.zst", "sub"}

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_help_lists_the_options_checked_here(self):
        self.assertTrue({"--format", "--input-format", "--output", "-o", "--color-by"} <= self.options)

    def test_each_option_once(self):
        # An option named twice gets two rules, the second (with no values) against the first.
        with open(f"{COMPLETIONS}/petalon.bash", encoding="utf-8") as f:
            cases = re.findall(r"^    ([-|\w]+)\) ", f.read(), re.M)
        with open(f"{COMPLETIONS}/petalon.fish", encoding="utf-8") as f:
            fish_longs = re.findall(r" -l ([\w-]+)", f.read())
        with open(f"{COMPLETIONS}/_petalon", encoding="utf-8") as f:
            zsh_longs = re.findall(r"[{,'*)](--[\w-]+)[,}\[]", f.read())
        longs = sorted(o for o in self.options if o.startswith("--"))
        self.assertEqual(sorted(c.split("|")[-1] for c in cases), longs)
        self.assertEqual(sorted("--" + name for name in fish_longs), longs)
        self.assertEqual(sorted(zsh_longs), longs)

    def test_bash(self):
        self.assertEqual(bash_complete("-"), self.options)
        self.assertEqual(bash_complete("--form"), {"--format"})
        self.assertEqual(bash_complete("--format", ""), self.formats)
        self.assertEqual(bash_complete("-f", "p"), {f for f in self.formats if f.startswith("p")})
        self.assertEqual(bash_complete("--format", "=", ""), self.formats)  # --format=<TAB>
        self.assertEqual(bash_complete("--input-format", ""), self.input_formats)
        for option, values in [("--color-by", {"branch", "depth"}), ("--path-missing", {"skip", "fill"}),
                               ("--branch-values", {"remainder", "total", "ignore"})]:
            self.assertEqual(bash_complete(option, ""), values, option)
        self.assertEqual(bash_complete("", cwd=self.folder.name), self.inputs)
        self.assertEqual(bash_complete("-o", "g", cwd=self.folder.name), {"g.svg"})
        self.assertEqual(bash_complete("--title", ""), set())

    def test_fish(self):
        self.assertEqual(fish_complete("petalon -"), self.options)
        self.assertEqual(fish_complete("petalon --form"), {"--format"})
        self.assertEqual(fish_complete("petalon --format "), self.formats)
        self.assertEqual(fish_complete("petalon --input-format "), self.input_formats)
        self.assertEqual(fish_complete("petalon ", cwd=self.folder.name), {i + "/" if i == "sub" else i for i in self.inputs})

    def test_zsh(self):
        path = f"{COMPLETIONS}/_petalon"
        subprocess.run(["zsh", "-n", path], check=True)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        self.assertTrue(text.startswith("#compdef petalon"))
        for option in self.options:
            self.assertRegex(text, rf"[{{,'*)]{re.escape(option)}[,}}\[]", option)
        self.assertIn(f"({' '.join(sorted(self.formats))})", re.sub(r"\(([^()]*)\)", lambda m: "(" + " ".join(sorted(m.group(1).split())) + ")", text))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
