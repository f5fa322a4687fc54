#!/usr/bin/env python3
"""Writes the bash, zsh and fish completions of petalon from its --help text.

The help text is the one list of options (the man page is made from it too), so the completions
cannot offer an option the command does not have or miss one it has. Read from it:
  - every option line, "  -o,--output FILE   help" (the help may stand on the next line), two
    spaces in: the lines of examples, further in, name options too;
  - the values of an option: its value name's alternatives in lower case ("skip|fill",
    "branch|depth|FIELD": FIELD is free text), a CLI11-style "{a,b,c}", or else a list
    "a, b, c or d" of at least three words in its help ("Write svg, html, ... or ncdu");
  - the input's extensions: the ".json"-like words of the positional argument's help and the
    values of --input-format that are not modes (auto, dir); any of them may be compressed.

Usage: completions.py PETALON OUT_DIR   (runs PETALON --help; writes petalon.bash, _petalon and
petalon.fish)
"""
import re
import subprocess
import sys
from dataclasses import dataclass, field

# Every input may be compressed with these (the readers tell them by their first bytes).
COMPRESSED = ["gz", "zst"]
# Values of --input-format that name a way of reading, not a kind of file.
INPUT_MODES = {"auto", "dir"}
# Value names whose value is a path: completed with file names.
PATH_VALUES = {"FILE", "PATH", "DIR"}

# Options stand two spaces in; deeper lines are help running on (or examples) that may name one.
OPTION = re.compile(r"^ {2}((?:-[A-Za-z0-9],)?--[A-Za-z0-9][\w-]*)(.*)$")
CONTINUATION = re.compile(r"^\s{8,}(\S.*)$")
WORD = r"[a-z][a-z0-9-]*"
LIST = re.compile(rf"\b({WORD}(?:, {WORD})+,? or {WORD})\b")


@dataclass
class Option:
    long: str
    short: str = ""
    value: str = ""  # the value's name, empty for a flag
    help: str = ""
    choices: list = field(default_factory=list)
    repeatable: bool = False

    @property
    def takes_path(self):
        return self.value.split(":")[0] in PATH_VALUES


def parse(text):
    options, positional_help = [], ""
    lines = text.splitlines()
    in_positionals = False
    for i, line in enumerate(lines):
        if line.startswith("Positionals:"):
            in_positionals = True
            continue
        if in_positionals:
            if not line.strip():
                in_positionals = False
            else:
                positional_help += " " + line.strip()
            continue
        m = OPTION.match(line)
        if not m:
            continue
        names = m.group(1)
        left, _, help_ = re.split(r"(\s{2,})", m.group(2).strip() + "  ", maxsplit=1)
        tokens = left.replace("=", " ", 1).split()
        dots = "..." in tokens
        value = tokens[0] if tokens and tokens[0] not in ("...", "Excludes:", "Needs:") else ""
        if not help_ and i + 1 < len(lines):
            c = CONTINUATION.match(lines[i + 1])
            if c and not OPTION.match(lines[i + 1]):
                help_ = c.group(1)
        short, long_ = "", names
        if "," in names:
            short, long_ = names.split(",")
        options.append(Option(long=long_, short=short, value=value, help=help_.strip(),
                              repeatable=bool(dots)))
    for o in options:
        o.choices = choices(o)
    return options, positional_help


def choices(o):
    if not o.value:
        return []
    braces = re.search(r"\{([^}]*)\}", o.value)
    if braces:
        return braces.group(1).split(",")
    if "|" in o.value:
        return [v for v in o.value.split("|") if re.fullmatch(WORD, v)]
    if o.value.isupper() and not o.takes_path:
        m = LIST.search(o.help)
        if m and m.group(1).count(",") >= 1:
            return re.split(r",? or |, ", m.group(1))
    return []


def input_extensions(options, positional_help):
    found = re.findall(r"\.([a-z]+)\b", positional_help)
    for o in options:
        if o.long == "--input-format":
            found += [c for c in o.choices if c not in INPUT_MODES]
    seen = []
    for e in found:
        if e not in seen:
            seen.append(e)
    return seen


def first_sentence(text, limit=70):
    while re.search(r"\([^()]*\)", text):
        text = re.sub(r"\s*\([^()]*\)", "", text)
    text = text.strip()
    return text if len(text) <= limit else text[: limit - 1].rstrip() + "…"


def bash(options, extensions):
    words = " ".join(n for o in options for n in (o.short, o.long) if n)
    cases = []
    for o in options:
        if not o.value:
            continue
        pattern = "|".join(n for n in (o.short, o.long) if n)
        if o.choices:
            action = f'COMPREPLY=($(compgen -W "{" ".join(o.choices)}" -- "$cur"))'
        elif o.takes_path:
            action = 'compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- "$cur"))'
        else:
            action = "COMPREPLY=()"
        cases.append(f"    {pattern}) {action}; return ;;")
    ext = "|".join(extensions)
    comp = "|".join(COMPRESSED)
    return f"""# bash completion for petalon (generated from petalon --help)
_petalon() {{
  local cur=${{COMP_WORDS[COMP_CWORD]}} prev=""
  ((COMP_CWORD > 0)) && prev=${{COMP_WORDS[COMP_CWORD-1]}}
  # --name=VALUE: complete the value (bash splits at "=" by COMP_WORDBREAKS)
  if [[ $cur == "=" ]]; then cur=""; fi
  if [[ $prev == "=" ]] && ((COMP_CWORD > 1)); then prev=${{COMP_WORDS[COMP_CWORD-2]}}; fi
  case $prev in
{chr(10).join(cases)}
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "{words}" -- "$cur"))
    return
  fi
  # The input: trees by their extensions, compressed or not, and folders.
  compopt -o filenames 2>/dev/null
  local IFS=$'\\n' old_extglob
  old_extglob=$(shopt -p extglob)
  shopt -s extglob
  COMPREPLY=($(compgen -d -- "$cur") $(compgen -f -X '!*.@({ext})?(.@({comp}))' -- "$cur"))
  eval "$old_extglob"
}}
complete -F _petalon petalon
"""


def zsh_quote(text):
    return text.replace("\\", "\\\\").replace("'", "'\\''").replace("[", "\\[").replace("]", "\\]").replace(":", "\\:")


def zsh(options, extensions):
    arguments = []
    for o in options:
        names = [n for n in (o.short, o.long) if n]
        desc = zsh_quote(first_sentence(o.help))
        if o.long in ("--help", "--version"):
            prefix = "(- *)"
        elif o.repeatable:
            prefix = "*"
        else:
            prefix = f"({' '.join(names)})" if len(names) > 1 else ""
        if o.value:
            if o.choices:
                action = f"({' '.join(o.choices)})"
            elif o.takes_path:
                action = "_files"
            else:
                action = " "
            tail = f":{zsh_quote(o.value.split(':')[0].lower())}:{action}"
        else:
            tail = ""
        if len(names) > 1:
            argument = f"'{prefix}'{{{','.join(names)}}}'[{desc}]{tail}'"
        else:
            argument = f"'{prefix}{names[0]}[{desc}]{tail}'"
        arguments.append(argument)
    glob = f"*.({'|'.join(extensions)})(|.({'|'.join(COMPRESSED)}))"
    body = " \\\n  ".join(arguments)
    return f"""#compdef petalon
# zsh completion for petalon (generated from petalon --help)
_arguments -s -S \\
  {body} \\
  '1:input:_files -g "{glob}"'
"""


def fish_quote(text):
    return "'" + text.replace("\\", "\\\\").replace("'", "\\'") + "'"


def fish(options, extensions):
    lines = ["# fish completion for petalon (generated from petalon --help)"]
    for o in options:
        parts = ["complete -c petalon"]
        if o.short:
            parts.append(f"-s {o.short[1:]}")
        parts.append(f"-l {o.long[2:]}")
        if o.value:
            if o.choices:
                parts.append(f"-x -a {fish_quote(' '.join(o.choices))}")
            elif o.takes_path:
                parts.append("-r -F")
            else:
                parts.append("-x")
        parts.append(f"-d {fish_quote(first_sentence(o.help))}")
        lines.append(" ".join(parts))
    ext, comp = "|".join(extensions), "|".join(COMPRESSED)
    regex = rf"^.*(?:/|\.(?:{ext})(?:\.(?:{comp}))?)\t?$"
    lines.append("# The input: trees by their extensions, compressed or not, and folders.")
    lines.append(f"complete -c petalon -f -a '(__fish_complete_path (commandline -ct) | string match -r -- {fish_quote(regex).replace(chr(39), chr(92) + chr(39))})'")
    return "\n".join(lines) + "\n"


def main():
    command, out_dir = sys.argv[1], sys.argv[2]
    text = subprocess.run([command, "--help"], check=True, capture_output=True, text=True).stdout
    options, positional_help = parse(text)
    if not any(o.long == "--format" for o in options):
        sys.exit(f"{command} --help: no --format option found: the help text's layout changed")
    extensions = input_extensions(options, positional_help)
    for name, text in (("petalon.bash", bash(options, extensions)), ("_petalon", zsh(options, extensions)),
                       ("petalon.fish", fish(options, extensions))):
        with open(f"{out_dir}/{name}", "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    main()
