#!/usr/bin/python3
"""Compiles a locale into a folder of the build tree for LOCPATH.

    make_locale.py FOLDER de_DE UTF-8

glibc's localedef does the work; the locale sources come with Debian's
"locales" package. Nothing outside FOLDER is written.
"""

import os
import shutil
import subprocess
import sys


def main():
    folder, name, charmap = sys.argv[1:4]
    target = os.path.join(folder, f"{name}.{charmap}")
    sources = f"/usr/share/i18n/locales/{name}"
    localedef = shutil.which("localedef")
    if localedef is None or not os.path.exists(sources):
        print(f"cannot compile {name}.{charmap}: localedef or {sources} is missing "
              "(Debian package \"locales\")")
        return 1
    os.makedirs(folder, exist_ok=True)
    if os.path.exists(os.path.join(target, "LC_MESSAGES")):
        return 0
    shutil.rmtree(target, ignore_errors=True)
    # Exit status 1 only means warnings; the compiled files are what count.
    result = subprocess.run([localedef, "-i", name, "-f", charmap, target],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode not in (0, 1) or not os.path.exists(os.path.join(target, "LC_MESSAGES")):
        print(result.stdout)
        print(f"localedef failed with status {result.returncode}")
        return 1
    check = subprocess.run(["locale"], env=dict(os.environ, LOCPATH=folder, LC_ALL=f"{name}.{charmap}"),
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if "Cannot set" in check.stdout:
        print(check.stdout)
        return 1
    print(f"compiled {target}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
