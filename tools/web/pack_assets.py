#!/usr/bin/python3
"""Stages the browser build's assets: the asset folder, with each font of Fonts/fontmap.json cut
down to the glyphs the game can draw (the three text tables, the text written into the code, and
printable ASCII), and a fontmap that names the cut fonts.

    pack_assets.py SOURCE_ROOT STAGE_DIR

STAGE_DIR gets assets/ and fonts/; the page mounts them at /assets and /fonts. Needs Debian's
fonttools (pyftsubset). Prints the size of each font before and after.
"""
import glob
import json
import os
import re
import shutil
import subprocess
import sys

GAME_FOLDERS = ["presentation", "looks", "data", "level", "common", "services", "core", "rewards", "play"]


def drawn_characters(root):
    chars = set(chr(c) for c in range(0x20, 0x7F))
    for table in sorted(glob.glob(os.path.join(root, "assets", "Localization", "*.txt"))):
        with open(table, encoding="utf-8") as f:
            chars |= set(f.read())
    # Texts shown without a table (the no-connection window); log lines are not drawn.
    literal = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
    for folder in GAME_FOLDERS:
        for path in glob.glob(os.path.join(root, folder, "**", "*.cpp"), recursive=True):
            with open(path, encoding="utf-8") as f:
                for line in f:
                    if "Log::" in line:
                        continue
                    for text in literal.findall(line):
                        chars |= {c for c in text if ord(c) > 0x7F}
    chars |= {"\u2026", "\u00d7", "\u3000"}  # ellipsis, times sign, ideographic space
    return sorted(c for c in chars if c >= " ")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    root, stage = sys.argv[1], sys.argv[2]
    assets = os.path.join(stage, "assets")
    fonts = os.path.join(stage, "fonts")
    shutil.rmtree(stage, ignore_errors=True)
    shutil.copytree(os.path.join(root, "assets"), assets)
    os.makedirs(fonts)

    text = "".join(drawn_characters(root))
    with open(os.path.join(stage, "glyphs.txt"), "w", encoding="utf-8") as f:
        f.write(text)
    fontmap_path = os.path.join(assets, "Fonts", "fontmap.json")
    with open(fontmap_path, encoding="utf-8") as f:
        fontmap = json.load(f)
    for name, font in fontmap["fonts"].items():
        source = next((entry for entry in font["files"] if os.path.isfile(entry["path"])), None)
        if source is None:
            sys.exit("pack_assets: no file of font %s is installed (%s)" % (name, ", ".join(e["path"] for e in font["files"])))
        ext = ".otf" if source["path"].endswith((".otf", ".ttc")) else ".ttf"
        out = os.path.join(fonts, name + ext)
        subprocess.run(["pyftsubset", source["path"], "--font-number=%d" % source.get("face", 0),
                        "--text-file=" + os.path.join(stage, "glyphs.txt"), "--output-file=" + out,
                        "--layout-features=*", "--no-hinting", "--desubroutinize", "--name-IDs=1,2,3,4,6"],
                       check=True)
        print("pack_assets: %-16s %8d -> %7d bytes (%s)" % (name, os.path.getsize(source["path"]), os.path.getsize(out),
                                                        os.path.basename(source["path"])))
        font["files"] = [{"path": "/fonts/" + name + ext, "face": 0}]
    with open(fontmap_path, "w", encoding="utf-8") as f:
        json.dump(fontmap, f, indent=2, ensure_ascii=False)
        f.write("\n")
    print("pack_assets: %d characters" % len(text))


if __name__ == "__main__":
    main()
