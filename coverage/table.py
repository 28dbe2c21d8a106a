"""Prints the coverage of each file of the program, of each of its folders and
of the whole, from gcovr's JSON summary: lines, branches and functions run."""
import json
import sys
from collections import defaultdict

KINDS = ("line", "branch", "function")


def cell(covered, total):
    if total == 0:
        return f"{'-':>17}"
    return f"{covered:>5}/{total:<5} {100.0 * covered / total:5.1f}%"


def row(name, counts, width):
    return f"{name:<{width}}" + "".join(" " + cell(counts[k + "_covered"], counts[k + "_total"]) for k in KINDS)


def main(summary_file):
    with open(summary_file, encoding="utf-8") as f:
        summary = json.load(f)
    files = sorted(summary["files"], key=lambda entry: entry["filename"])
    folders = defaultdict(lambda: defaultdict(int))
    for entry in files:
        folder = entry["filename"].split("/")[0] + "/"
        for kind in KINDS:
            for part in ("_covered", "_total"):
                folders[folder][kind + part] += entry[kind + part]
    width = max([len(e["filename"]) for e in files] + [len("overall")]) + 1
    header = f"{'':<{width}}" + "".join(f" {k + ('es' if k == 'branch' else 's'):>17}" for k in KINDS)
    print(header)
    for entry in files:
        print(row(entry["filename"], entry, width))
    print()
    print(header)
    for folder in sorted(folders):
        print(row(folder, folders[folder], width))
    print(row("overall", summary, width))


if __name__ == "__main__":
    main(sys.argv[1])
