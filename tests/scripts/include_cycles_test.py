"""scripts/check_include_cycles.py run on small source trees made here: a
cycle fails the run and names the include that makes it, whether the include
names its header from src/ or from the including file's folder.

usage: include_cycles_test.py SOURCE_DIR WORK_DIR
"""
import os
import shutil
import subprocess
import sys
import unittest

SOURCE = os.path.abspath(sys.argv[1])
WORK = os.path.abspath(sys.argv[2])
SCRIPT = os.path.join(SOURCE, "scripts", "check_include_cycles.py")

# Two modules, math below script, as the engine has them.
BASE = {
    "src/math/CMakeLists.txt": "",
    "src/math/vector.h": "#pragma once\n",
    "src/math/angle.cpp": '#include "math/vector.h"\n#include "angle.h"\n',
    "src/math/angle.h": "#pragma once\n",
    "src/script/CMakeLists.txt": "",
    "src/script/scripthelper.h": '#pragma once\n#include "math/vector.h"\n',
    "src/application/CMakeLists.txt": "",
    "src/application/game_app.h": '#pragma once\n#include "script/scripthelper.h"\n',
    "platform/win32/window.h": "#pragma once\n",
}

# (name, the line added to src/math/angle.cpp, the cycle expected or None)
CASES = [
    ("from src/", '#include "script/scripthelper.h"', ("math, script", '"script/scripthelper.h"')),
    ("from the file's folder", '#include "../script/scripthelper.h"', ("math, script", '"../script/scripthelper.h"')),
    ("through a folder of its own", '#include "../math/../script/scripthelper.h"',
     ("math, script", '"../math/../script/scripthelper.h"')),
    ("within the module", '#include "../math/vector.h"', None),
    ("out of src/", '#include "../../platform/win32/window.h"', None),
    ("an allowed upward header", '#include "../application/game_app.h"', None),
    ("a header that is not there", '#include "../script/gone.h"', None),
]


def make_tree(root, added):
    shutil.rmtree(root, ignore_errors=True)
    for name, text in BASE.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as out:
            out.write(text + (added + "\n" if name == "src/math/angle.cpp" else ""))


class IncludeCycles(unittest.TestCase):
    def test_cycles_are_found_however_the_include_names_its_header(self):
        for index, (name, added, cycle) in enumerate(CASES):
            with self.subTest(name):
                root = os.path.join(WORK, "tree%d" % index)
                make_tree(root, added)
                run = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
                if cycle is None:
                    self.assertEqual(run.returncode, 0, run.stderr)
                    self.assertIn("no cycle", run.stdout)
                else:
                    members, header = cycle
                    self.assertEqual(run.returncode, 1, run.stdout)
                    self.assertIn("cycle among " + members, run.stderr)
                    self.assertIn("math -> script: src/math/angle.cpp includes " + header, run.stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
