#!/usr/bin/env python3
"""quarvex-coverage on the corpus: every function of each crate annotated with its own name
and checked against a name list of those functions must leave no name pointing nowhere and
cover 100 %; the only errors are the functions the attribute refuses (exceptions.txt).

    coverage_corpus_test.py ANNOTATE TOOL CORPUS_DIR EXCEPTIONS_FILE WORK_DIR"""
import concurrent.futures
import json
import os
import shutil
import subprocess
import sys

ANNOTATE, TOOL, CORPUS, EXCEPTIONS, WORK = sys.argv[1:6]
SKIPPED = 77

shutil.rmtree(WORK, ignore_errors=True)
p = subprocess.run([ANNOTATE, CORPUS, WORK], capture_output=True, text=True, timeout=600)
print(p.stdout, end="")
if p.returncode != 0:
    print(p.stderr, end="")
    sys.exit(p.returncode)

# Files of the functions the attribute refuses, relative to their crate.
refused = set()
with open(EXCEPTIONS, encoding="utf-8") as f:
    for line in f:
        if line.strip() and not line.startswith("#"):
            refused.add(line.split()[0])


def check(crate):
    root = os.path.join(WORK, crate)
    # The crates run side by side already: one thread each.
    p = subprocess.run([TOOL, "--json", "--jobs", "1", "--lib", root + ".names", root],
                       capture_output=True, text=True, timeout=600)
    problems = []
    try:
        report = json.loads(p.stdout)
    except ValueError:
        return crate, 0, [f"status {p.returncode}, no report: {p.stderr.strip()}"]
    for u in report["unknown_names"]:
        problems.append(f"{u['file']}:{u['line']}: `{u['name']}` points nowhere")
    if report["coverage_percent"] != 100.0:
        problems.append(f"coverage {report['coverage_percent']} %: uncovered "
                        f"{report['uncovered'][:10]}")
    for e in report["attribute_errors"] + report["unlexed_files"]:
        where = os.path.relpath(e["file"], WORK)
        if where not in refused:
            problems.append(f"{where}:{e['line']}:{e['column']}: {e['message']}")
    return crate, report["wrappers"], problems


crates = sorted(d for d in os.listdir(WORK) if os.path.isdir(os.path.join(WORK, d)))
failed = 0
wrappers = 0
with concurrent.futures.ThreadPoolExecutor(max_workers=6) as pool:
    for crate, count, problems in pool.map(check, crates):
        wrappers += count
        if problems:
            failed += 1
            for problem in problems[:20]:
                print(f"FAIL {crate}: {problem}")
print(f"coverage corpus: {len(crates)} crates, {wrappers} wrappers, {failed} crates failed")
sys.exit(1 if failed or not crates else 0)
