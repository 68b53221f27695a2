#!/usr/bin/env bash
# Fails when a file of src/core includes a header of a layer that its own layer does not link. The layers
# and what each may use are read from the corvane_layer() calls of src/core/CMakeLists.txt (directly or
# through the layers it uses), so the build and this check share one list.
set -euo pipefail
cd "$(dirname "$0")/.."
exec /usr/bin/python3 - <<'PY'
import pathlib, re, sys

core = pathlib.Path("src/core")
cmake = (core / "CMakeLists.txt").read_text()
folder_of, uses = {}, {}
for m in re.finditer(r"^corvane_layer\((\w+)([^)]*)\)", cmake, re.M):
    name, rest = m.group(1), m.group(2).split()
    folder, layers, key = name, [], None
    for word in rest:
        if word in ("FOLDER", "LAYERS", "PUBLIC_LIBS", "PRIVATE_LIBS"):
            key = word
        elif key == "FOLDER":
            folder = word
        elif key == "LAYERS":
            layers.append(word)
    folder_of[name], uses[name] = folder, layers

def closure(name, seen=None):
    seen = set() if seen is None else seen
    for dep in uses[name]:
        if dep not in seen:
            seen.add(dep)
            closure(dep, seen)
    return seen

# The deepest layer folder that holds a path ("db/fb/Statement.h" belongs to db_fb, not db).
by_folder = sorted(folder_of.items(), key=lambda item: -len(item[1]))
def layer_of(path):
    for name, folder in by_folder:
        if path.startswith(folder + "/"):
            return name
    return None

faults = 0
for source in sorted(core.rglob("*")):
    if source.suffix not in (".h", ".cpp"):
        continue
    relative = source.relative_to(core).as_posix()
    own = layer_of(relative)
    if own is None:
        continue
    allowed = closure(own) | {own}
    for number, line in enumerate(source.read_text(errors="replace").splitlines(), 1):
        m = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
        if not m:
            continue
        target = layer_of(m.group(1))
        if target is not None and target not in allowed:
            print(f"{relative}:{number}: layer {own} includes {m.group(1)} of layer {target}, which it does not use")
            faults += 1
sys.exit(1 if faults else 0)
PY
