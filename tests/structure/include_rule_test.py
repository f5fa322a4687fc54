#!/usr/bin/env python3
"""The include-rule checker on a small tree that breaks each of its rules once."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import include_rule  # noqa: E402

FILES = {
    "engine/low/A.h": '#pragma once\n#include <vector>\n#include "engine/low/Other.h"\n#include "engine/high/B.h"\n',
    "engine/low/Other.h": "#pragma once\n",
    "engine/high/B.cpp": '#include "engine/low/A.h"\n#include <cairo.h>\n#include <simdjson.h>\n#include "B.h"\n',
    "engine/stray/C.cpp": "int c;\n",
}
RULES = [
    {"name": "low", "folder": "engine/low", "uses": [], "external": []},
    {"name": "high", "folder": "engine/high", "uses": ["low", "later"], "external": ["cairo"]},
    {"name": "later", "folder": "engine/later", "uses": [], "external": []},
]


class IncludeRuleTest(unittest.TestCase):
    def test_each_broken_rule_is_named_with_its_place(self):
        with tempfile.TemporaryDirectory() as source:
            for rel, text in FILES.items():
                os.makedirs(os.path.join(source, os.path.dirname(rel)), exist_ok=True)
                with open(os.path.join(source, rel), "w", encoding="utf-8") as f:
                    f.write(text)
            problems, checked = include_rule.check(source, RULES)
        self.assertEqual(checked, 3)
        expected = [
            "high: uses later, which is not declared before it",
            "engine/stray/C.cpp: in no room",
            "engine/high/B.cpp:3: includes <simdjson.h> of simdjson, which the high room does not declare",
            'engine/high/B.cpp:4: includes "B.h", which is in no room',
            "engine/low/A.h:4: includes engine/high/B.h, but the low room uses no other room",
        ]
        self.assertEqual(len(problems), len(expected), "\n".join(problems))
        for problem, start in zip(problems, expected):
            self.assertTrue(problem.startswith(start), f"{problem!r} does not start with {start!r}")


if __name__ == "__main__":
    unittest.main()
